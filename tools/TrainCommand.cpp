// The strong profile's network trained on the training data's positions and written as a
// network file.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "eval/NetworkFile.h"
#include "search/Search.h"
#include "tools/Tool.h"
#include "tools/ToolArguments.h"
#include "tools/Workers.h"
#include "tuning/NetworkQuantization.h"
#include "tuning/NetworkTrainer.h"
#include "tuning/ToolFiles.h"
#include "tuning/TrainingData.h"

namespace qev {

namespace {

// Exit status for data that cannot be trained on; a bad argument is ToolUsageError.
constexpr int DataError = 1;
// Used by startingNetwork when neither an option nor a resumed file sets the size. The help texts
// of --hidden and --buckets spell out the same numbers, so change them together.
constexpr int DefaultHidden = 256, DefaultBuckets = 1;

// Everything the command line fills. Most trainer options are written straight into settings; the
// learning rate, lambda and seed take a detour through wider types and are copied in by runTrain
// once parse has succeeded.
struct TrainArguments {
    std::vector<std::string> data;
    std::string output = "network.nnue";
    std::string resume;
    TrainerSettings settings;
    // Zero lies below the option's lowest accepted value, 1, so it cannot be confused with a size
    // the user typed.
    int hidden = 0;   // 0: not given, the resumed file's or DefaultHidden
    int buckets = 0;  // likewise
    // A share of whole games, not of positions, so the share of positions held out can differ from
    // it.
    double validationShare = 0.05;
    // Signed and wide enough for the option's upper bound 4294967295, which would not fit a 32-bit
    // int; runTrain converts it to the trainer's unsigned type.
    long long seed = 1;
};

// A real option within [low, high]; above low, not at it, when aboveLow says so.
ToolArguments::Reader realReader(double& into, double low, double high, bool aboveLow, const char* range) {
    // The reader keeps a reference to the target and the bare pointer range, so both must outlive
    // the parse call. An empty string returned means the value was accepted and stored; on a
    // refusal the target keeps its old value.
    return [&into, low, high, aboveLow, range](std::string_view text) -> std::string {
        const auto value = parseReal(text);
        // The missing value is tested first, so the dereferences after it are valid. With low 0,
        // the text "0" is refused for --rate, where aboveLow is true, but accepted for --lambda,
        // where it is false.
        if (!value || *value < low || *value > high || (aboveLow && *value == low)) return std::string("must be ") + range;
        into = *value;
        return {};
    };
}

// Binds each option to its variable and parses. The variables must hold their defaults beforehand,
// since an absent option leaves its variable untouched. An empty result means go on; a status
// means the command ends with it, which includes 0 after --help.
std::optional<int> readTrainArguments(int argc, char** argv, TrainArguments& run, double& rate, double& lambda) {
    // Set before parse, so --jobs can overwrite it; placed after parse it would undo the user's
    // choice.
    run.settings.threads = cores();
    ToolArguments arguments("train", "Trains the strong profile's network on training data files and writes it as a "
                            "network file: Adam on mini-batches, the rate falling along a cosine to a hundredth, the "
                            "same network for a seed on any number of threads.");
    arguments.operands("DATA", "training data files of 32-byte records", run.data);
    arguments.option("o", "NET", "the network file, written after each epoch (default: network.nnue)", run.output);
    arguments.option("epochs", "N", "passes over the training positions, 1 to 1000 (default 10)", run.settings.epochs, 1,
                     1000);
    arguments.option("batch", "B", "positions a step, 1 to 1048576 (default 16384)", run.settings.batch, 1, 1 << 20);
    arguments.option("rate", "R", "the first step's learning rate, above 0 to 10 (default 0.001)",
                     realReader(rate, 0, 10, true, "a rate above 0, at most 10"));
    arguments.option("lambda", "L", "the result's share of the target, the search's score the rest, 0 to 1 (default 0.25)",
                     realReader(lambda, 0, 1, false, "a share from 0 to 1"));
    // The help text states the upper bound as a number while parse checks MaxNetworkHidden, so a
    // change of that constant needs the text changed as well. The same holds for --buckets and
    // MaxNetworkBuckets.
    arguments.option("hidden", "H", "neurons of the first layer a side, 1 to 2048 (default 256, or the resumed file's)",
                     run.hidden, 1, MaxNetworkHidden);
    arguments.option("buckets", "B", "output buckets by the number of pieces, 1 to 16 (default 1, or the resumed file's)",
                     run.buckets, 1, MaxNetworkBuckets);
    arguments.option("validation-share", "S", "the share of the games held out to validate, 0 to 1 (default 0.05)",
                     realReader(run.validationShare, 0, 1, false, "a share from 0 to 1"));
    arguments.option("seed", "S", "the seed of the first weights, the split and the order, 0 to 2^32 - 1 (default 1)",
                     run.seed, 0, 4294967295LL);
    arguments.option("jobs", "J", "threads, 1 to 1024 (default: the number of cores)", run.settings.threads, 1, 1024);
    arguments.option("resume", "NET", "starts from the weights of a network file instead of random ones", run.resume);
    return arguments.parse(argc, argv);
}

// Minutes and seconds for the progress lines. Rounding to whole seconds comes before the split, so
// 59.6 gives 1:00 and not 0:60. There is no hour field: 3725 seconds print as 62:05.
std::string clock(double seconds) {
    const long long whole = std::llround(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

// The data files' positions, one vector a file; a message naming the file when one cannot be
// read, is torn, holds a bad record or none.
bool readData(const std::vector<std::string>& paths, std::vector<std::vector<TrainingPosition>>& files,
              std::size_t& positions) {
    // The total is counted afresh, whatever the caller passed in. It is only meaningful when the
    // function returns true, since a failure leaves it at the files read so far.
    positions = 0;
    for (const std::string& path : paths) {
        // The vector is added first and filled in place, which avoids copying a large file's
        // positions. After a failure files ends in an empty or partly filled vector, so the caller
        // must drop it all, as runTrain does by returning.
        files.emplace_back();
        std::string error;
        // A directory opens and seeks as a file would, to a length no file has.
        std::error_code ignored;
        // The overload with an error code does not throw. A path that does not exist answers false
        // here and goes on to readTrainingFile, which supplies the message.
        if (std::filesystem::is_directory(path, ignored)) {
            std::fprintf(stderr, "qev-tool: train: %s: a directory, not a training data file\n", path.c_str());
            return false;
        }
        if (!readTrainingFile(path, files.back(), error)) {
            std::fprintf(stderr, "qev-tool: train: %s\n", error.c_str());
            return false;
        }
        // One file without records ends the whole run, even if the others have plenty.
        if (files.back().empty()) {
            std::fprintf(stderr, "qev-tool: train: %s: no record to train on\n", path.c_str());
            return false;
        }
        positions += files.back().size();
    }
    return true;
}

// Fills network either with random weights or from the --resume file. Without a file, sizes not
// given fall back to the defaults; with one, the file's sizes rule and the options may only repeat
// them.
std::optional<int> startingNetwork(TrainArguments& run, FloatNetwork& network) {
    if (run.resume.empty()) {
        network = randomNetwork(run.hidden > 0 ? run.hidden : DefaultHidden, run.buckets > 0 ? run.buckets : DefaultBuckets,
                                static_cast<std::uint64_t>(run.seed));
        return std::nullopt;
    }
    NetworkWeights weights;
    std::string error;
    if (!readNetworkFile(run.resume, weights, error)) {
        std::fprintf(stderr, "qev-tool: train: --resume %s\n", error.c_str());
        return DataError;
    }
    // Only sizes that were given are compared. For a file of 256 neurons and 1 bucket, --hidden
    // 256 or no --hidden passes, while --hidden 512 ends the command as a usage error.
    if ((run.hidden > 0 && run.hidden != weights.hidden) || (run.buckets > 0 && run.buckets != weights.buckets))
        return usageError("train: %s has %d neurons a side and %d buckets; --hidden and --buckets must match them",
                          run.resume.c_str(), weights.hidden, weights.buckets);
    // The file holds the quantized weights that save wrote, so a resumed run starts from rounded
    // values and not from the exact floats the earlier run ended with.
    network = floatNetwork(weights);
    return std::nullopt;
}

// Prints the reason itself on a failure, so the caller only has to turn false into its exit
// status.
bool save(const std::string& path, const NetworkWeights& weights) {
    std::string error;
    if (writeNetworkFile(path, weights, error)) return true;
    std::fprintf(stderr, "qev-tool: train: %s\n", error.c_str());
    return false;
}

// Cheap checks come first, then the data, the split, the starting network and the epochs, each of
// which rewrites the output file. Bad arguments end with ToolUsageError, unusable data or an
// unreadable --resume file with DataError, an output that cannot be written with FileWriteStatus.
int runTrain(int argc, char** argv) {
    TrainArguments run;
    // Doubles because realReader stores into one. They start at the settings' own values, so an
    // option not given leaves the trainer's default in force when they are narrowed back below.
    double rate = run.settings.rate, lambda = run.settings.lambda;
    if (const auto status = readTrainArguments(argc, argv, run, rate, lambda)) return *status;
    run.settings.rate = static_cast<float>(rate);
    run.settings.lambda = static_cast<float>(lambda);
    run.settings.seed = static_cast<std::uint64_t>(run.seed);
    // The file is written beside itself and renamed, so that is what must be possible.
    try {
        // Done before any data is read, so an output path that cannot be written ends the run at
        // once and not after the first epoch.
        checkWritable((run.output + ".partial").c_str());
    } catch (const FileWriteError& error) {
        std::fprintf(stderr, "qev-tool: train: %s\n", error.what());
        return FileWriteStatus;
    }

    const std::int64_t start = nowMilliseconds();
    std::vector<std::vector<TrainingPosition>> files;
    std::size_t total = 0;
    if (!readData(run.data, files, total)) return DataError;
    // 4294967295 positions are still accepted, one more is refused. The count is that of all files
    // together, before any game is held out.
    if (total > UINT32_MAX) {
        std::fprintf(stderr, "qev-tool: train: %zu positions, more than the 4294967295 one run can take\n", total);
        return DataError;
    }
    // The split takes the run's seed, so a resumed run given another seed, share or set of files
    // may validate on games the earlier run trained on, and its validation loss would then look
    // better than it is.
    const TrainingSplit split = splitByGame(files, run.validationShare, run.settings.seed);
    std::fprintf(stderr, "train: %zu positions of %zu games in %zu files; %zu to train on, %zu of %zu games to validate\n",
                 total, split.games, run.data.size(), split.training.size(), split.validation.size(),
                 split.validationGames);
    // Reachable with valid arguments: --validation-share accepts 1, which can leave the training
    // side empty. The trainer and the loss below need at least one position.
    if (split.training.empty()) {
        std::fprintf(stderr,
                     "qev-tool: train: no position left to train on: --validation-share %g holds out all %zu games; "
                     "give a smaller share or more games\n",
                     run.validationShare, split.games);
        return DataError;
    }
    FloatNetwork network;
    if (const auto status = startingNetwork(run, network)) return *status;
    const bool validated = !split.validation.empty();
    // A reference into split and not a copy, so split must stay alive as long as the losses are
    // measured.
    const std::vector<TrainingPosition>& measured = validated ? split.validation : split.training;
    const char* const measure = validated ? "validation" : "training";
    if (!validated) std::fprintf(stderr, "train: nothing held out: the losses measured are the training positions'\n");

    const double readSeconds = (nowMilliseconds() - start) / 1000.0;
    // The network is moved into the trainer and the local one must not be read afterwards; the
    // code below asks trainer.network() instead.
    NetworkTrainer trainer(std::move(network), run.settings, split.training.size());
    // Taken before the first epoch, on the same positions as the later measured losses, so it is
    // the baseline they compare with.
    const double startLoss = trainer.loss(measured);
    std::fprintf(stderr,
                 "train: %d neurons a side, %d bucket%s, batch %d, rate %g along a cosine to %g, lambda %g, seed %lld, "
                 "%d threads; %s loss at the start %.6f (read in %.1f s)\n",
                 trainer.network().hidden, trainer.network().buckets, trainer.network().buckets == 1 ? "" : "s",
                 run.settings.batch, rate, rate / 100, lambda, run.seed, run.settings.threads, measure,
                 startLoss, readSeconds);

    const std::int64_t trainingStart = nowMilliseconds();
    for (int epoch = 1; epoch <= run.settings.epochs; ++epoch) {
        const std::int64_t epochStart = nowMilliseconds();
        const double trainingLoss = trainer.trainEpoch(split.training);
        // Counted as at least 1 ms, because the speed below divides by it: an epoch that measures
        // 0 ms is taken as 0.001 s.
        const double epochSeconds = std::max<std::int64_t>(1, nowMilliseconds() - epochStart) / 1000.0;
        const double measuredLoss = trainer.loss(measured);
        const double elapsed = (nowMilliseconds() - trainingStart) / 1000.0;
        // The time left assumes the remaining epochs take the average so far: 60 s after epoch 3
        // of 10 gives 60 / 3 * 7 = 140 s, shown as 2:20. With nothing held out both losses are of
        // the training positions, hence the different label for the second.
        std::fprintf(stderr,
                     "train: epoch %d/%d, training loss %.6f, %s %.6f, rate %.3g, %.0f positions/s, %s elapsed, "
                     "about %s left\n",
                     epoch, run.settings.epochs, trainingLoss, validated ? "validation loss" : "training loss after it",
                     measuredLoss, trainer.rate(), static_cast<double>(split.training.size()) / epochSeconds,
                     clock(elapsed).c_str(),
                     clock(elapsed / epoch * (run.settings.epochs - epoch)).c_str());
        // Kept up to date, so an interrupted run keeps its last epoch.
        if (!save(run.output, quantizeNetwork(trainer.network()))) return FileWriteStatus;
    }
    // The weights have not changed since the last epoch's save, and there is at least one epoch,
    // so this is the set already in the file and it is not written again.
    const NetworkWeights quantized = quantizeNetwork(trainer.network());
    // Measured on the same positions as the epoch losses, so the cost of rounding can be read
    // beside them.
    const QuantizationReport report = trainer.compare(quantized, measured);
    std::fprintf(stderr,
                 "train: quantized: %s loss %.6f (float %.6f); score difference from the float network %.2f "
                 "centipawns on average, %.2f at most, over %zu positions\n",
                 measure, report.quantizedLoss, report.floatLoss, report.meanDifference, report.maxDifference,
                 measured.size());
    std::fprintf(stderr, "train: done in %s; network in %s\n", clock((nowMilliseconds() - start) / 1000.0).c_str(),
                 run.output.c_str());
    return 0;
}

// Its constructor runs at start-up, before main. This synopsis is written by hand, apart from the
// one ToolArguments builds for --help, so a new option has to be added in both places.
const ToolRegistration trainRegistration{
    "train",
    "train DATA... [-o NET] [--epochs N] [--batch B] [--rate R] [--lambda L] [--hidden H] [--buckets B] "
    "[--validation-share S] [--seed S] [--jobs J] [--resume NET]",
    "the strong profile's network trained on training data", &runTrain};

}  // namespace

}  // namespace qev
