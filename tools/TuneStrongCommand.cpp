// The strong profile's tuner: tapered weights, the material included, fitted to labelled
// positions, and checked by play before they are kept.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "eval/WeightsFile.h"
#include "search/Search.h"
#include "tools/OpeningOptions.h"
#include "tools/SprtArguments.h"
#include "frontend/Engine.h"
#include "tools/Tool.h"
#include "tools/ToolArguments.h"
#include "tools/TunerOptions.h"
#include "tools/Workers.h"
#include "tuning/LabelledPositions.h"
#include "tuning/ParallelTuning.h"
#include "tuning/TaperedTuner.h"
#include "tuning/ToolFiles.h"
#include "tuning/WorkerPool.h"

namespace qev {

namespace {

// Read by the fit's stop callback and after it by runTuneStrong, but no longer once the games
// begin.
volatile std::sig_atomic_t interrupted = 0;
extern "C" void onStrongTuneInterrupt(int) { interrupted = 1; }

// Options of the fit and of the check by play together. verifyGames stays 0 when --verify is
// absent, which switches the play off; sprt and openings are only gathered here and reach play at
// the end of readArguments.
struct TuneStrongArguments {
    std::vector<std::string> positionFiles;
    std::string weightsPath = "strong.weights";
    std::string startPath;
    int jobs = 1;
    int holdOut = 10;
    TaperedTuner::Options fit;
    // The check by play: the fitted set against the start, both strong, until the ratio decides.
    int verifyGames = 0;
    ParallelOptions play;
    SprtArguments sprt;
    OpeningArguments openings;
};

// The games of the check by play, in the working directory.
constexpr const char* VerifyFileName = "Verify.pgn";

// Both ends are included. The range test is written as a negated "inside", so a value that
// compares false with everything, as a NaN does, would be refused as well.
std::optional<double> readReal(std::string_view text, double low, double high) {
    const auto value = parseReal(text);
    if (!value || !(*value >= low && *value <= high)) return std::nullopt;
    return value;
}

// Defaults that differ from the option structures' own are set before parse, and values needed in
// a second place are copied after it. Reversing either order would lose what the user typed.
std::optional<int> readArguments(int argc, char** argv, TuneStrongArguments& run) {
    run.jobs = cores();
    ToolArguments arguments("tune-strong", "Fits the strong profile's tapered weights (a middlegame and an endgame value "
                            "for each weight, the piece values included) to labelled positions, and writes them as a "
                            "tapered weights file.");
    arguments.operands("POSITIONS", "labelled position files (\"FEN LABEL\" lines), as positions and label write them",
                       run.positionFiles);
    arguments.option("o", "WEIGHTS", "the tapered weights file written (default: strong.weights)", run.weightsPath);
    arguments.option("start", "WEIGHTS", "the set the fit starts from and is pulled towards, tapered or plain "
                     "(default: the designed weights in both halves, the strong profile untuned)", run.startPath);
    arguments.option("jobs", "N", "threads of the fit and games of the check at once, 1 to 1024 (default: the number of "
                     "cores)", run.jobs, 1, 1024);
    arguments.option("steps", "N", "gradient steps, 1 to 100000 (default 2000)", run.fit.steps, 1, 100000);
    arguments.option("rate", "R", "points a weight moves a step at first, 0.01 to 100 (default 2)",
                     [&run](std::string_view text) -> std::string {
                         // The reader returns the complaint as its result, and an empty string
                         // once the value is stored. The bounds are written three times, here, in
                         // the complaint and in the help text, and must agree.
                         const auto value = readReal(text, 0.01, 100);
                         if (!value) return "must be a number from 0.01 to 100";
                         run.fit.learningRate = *value;
                         return {};
                     });
    arguments.option("pull", "P", "the pull towards the start, 0 to 1000000 (default 0)",
                     [&run](std::string_view text) -> std::string {
                         const auto value = readReal(text, 0, 1e6);
                         if (!value) return "must be a number from 0 to 1000000";
                         run.fit.pull = *value;
                         return {};
                     });
    addHoldOutOption(arguments, "one position in H, 2 to 1000, checks the fit; 0 for none (default 10)", run.holdOut);
    // The lower bound of 2 means a typed value cannot switch the check off; only leaving the
    // option out does.
    arguments.option("verify", "GAMES", "then plays the fitted set against the start, both with the strong search, up "
                     "to GAMES games, 2 to 100000, until the sequential test decides, and writes the set only if it "
                     "accepts H1 (default: no play, the set is written)", run.verifyGames, 2, 100000);
    // These three assignments must stand before parse, since an absent option leaves its variable
    // alone. The values 40, 1 and 0 10 are also what the help texts give as defaults.
    run.play.timeLimit = 40;
    run.play.seed = 1;
    run.sprt.test = {0, 10, 0.05, 0.05};
    arguments.option("move-time", "MS", "milliseconds per move of the check, 1 to 3600000 (default 40)",
                     run.play.timeLimit, 1, 3600000);
    arguments.option("seed", "S", "the seed of the check's games and random plies, 0 to 4294967295 (default 1)",
                     run.play.seed, 0, 4294967295LL);
    addOpeningOptions(arguments, run.openings, run.play.starts);
    addSprtOptions(arguments, run.sprt, "the hypotheses of the check (default 0 10)");
    if (const auto status = arguments.parse(argc, argv)) return status;
    // Runs after parse because it works on the opening options the user gave; it fills
    // run.play.starts and can still end the command with a status.
    if (const auto status = finishOpeningOptions(arguments, run.openings, 0, SearchProfile::Strong, run.play.starts)) return status;
    // Copied only now, when the options have been read. The one --jobs value thus serves both as
    // the fit's threads and as the number of games at once.
    run.play.sprt = run.sprt.test;
    run.play.jobs = run.jobs;
    return std::nullopt;
}

// Gives the set from which the fit starts, towards which it is pulled and against which it is
// played. A plain file's weights are copied into both halves; a tapered one is read as it is.
// False comes after a message, and start must then not be used.
bool readStart(const std::string& path, TaperedWeights& start) {
    // Not the built-in set: a run then starts where every run starts, whatever set was shipped.
    start = TaperedWeights::untapered(EvaluationParameters());
    if (path.empty()) return true;
    std::string text, error;
    EvaluationParameters plain;
    bool read = readWeightsFileText(path, text, error);
    // The kind is told from the text and not from the file's name, so either form can be given to
    // --start.
    if (read && isTaperedWeightsText(text)) {
        read = readTaperedWeightsText(text, start, error);
    } else if (read) {
        read = readWeightsText(text, plain, error);
        start = TaperedWeights::untapered(plain);
    }
    if (!read) std::fprintf(stderr, "tune-strong: %s\n", error.c_str());
    return read;
}

// Four stages: load and divide the positions, fit K on the start, fit the weights, and optionally
// play the result against the start. The weights file is written only at the very end, so each
// earlier return leaves the fitted set out of it.
int runTuneStrong(int argc, char** argv) {
    TuneStrongArguments run;
    if (const auto status = readArguments(argc, argv, run)) return *status;
    try {
        checkWritable(run.weightsPath.c_str());
    } catch (const FileWriteError& error) {
        std::fprintf(stderr, "tune-strong: %s\n", error.what());
        return FileWriteStatus;
    }
    TaperedWeights start;
    if (!readStart(run.startPath, start)) return ToolUsageError;

    // 1. The positions, every H-th apart to check the fit
    std::int64_t since = nowMilliseconds();
    std::vector<TuningPosition> fitted, checked;
    for (const std::string& path : run.positionFiles) {
        std::vector<LabelledPosition> read;
        std::string error;
        if (!readLabelledFile(path, read, error)) {
            std::fprintf(stderr, "tune-strong: %s\n", error.c_str());
            return ToolUsageError;
        }
        for (const TuningPosition& position : tuningPositions(read)) {
            // The number runs on across the files, as each position lands in one of the two
            // vectors. With H 10 and files of 15 and 10 positions, the 10th of the first and the
            // 5th of the second, number 20, are held out. It must be taken before the push.
            const std::size_t number = fitted.size() + checked.size() + 1;
            (run.holdOut > 0 && number % static_cast<std::size_t>(run.holdOut) == 0 ? checked : fitted).push_back(position);
        }
    }
    // With H at least 2, position number 1 goes to the fit, so this is reached only when the files
    // held no positions at all.
    if (fitted.empty()) {
        std::fprintf(stderr, "tune-strong: no positions to fit\n");
        return 1;
    }
    const TaperedTuner tuner(fitted, run.jobs);
    const TaperedTuner checker(checked, run.jobs);
    std::fprintf(stderr, "tune-strong: %zu positions to fit and %zu to check, their terms read in %.1f s\n", fitted.size(),
                 checked.size(), secondsSince(since));

    // 2. K on the start, then kept: with the piece values free, K and the scale would trade
    since = nowMilliseconds();
    // The same K measures the start and the fitted set, which is what makes the two reports below
    // comparable.
    const double k = tuner.fitK(start);
    // Called for the start and again for the result. The first two errors are over the fitted
    // positions, calculated by the tuner in two ways; the third is over those held out, where a
    // rise against the start hints at overfitting.
    const auto report = [&](const char* what, const TaperedWeights& weights) {
        std::fprintf(stderr, "tune-strong: %s: error %.6f (by the evaluation %.6f), on the check positions %.6f\n", what,
                     tuner.error(weights, k), tuner.evaluationError(weights, k), checker.error(weights, k));
    };
    std::fprintf(stderr, "tune-strong: K %.4f, fitted in %.1f s\n", k, secondsSince(since));
    report("the start", start);

    // 3. The fit
    std::signal(SIGINT, onStrongTuneInterrupt);
    // The handler only sets the flag, so the fit returns the weights it has reached and they are
    // still reported and printed.
    std::signal(SIGTERM, onStrongTuneInterrupt);
    // Restarted before the fit, because the progress callback captures since by reference and
    // calculates its times from it.
    since = nowMilliseconds();
    const TaperedWeights tuned = tuner.tune(
        start, k, run.fit,
        [&](const TaperedTuner::Progress& progress) {
            const double elapsed = secondsSince(since);
            // The estimate scales the time so far: 30 s at step 500 of 2000 gives 30 * 1500 / 500
            // = 90 s left. It divides by the step number, so progress must be reported from step 1
            // on, not 0.
            std::fprintf(stderr, "tune-strong: step %d of %d, error %.6f, %.1f s elapsed, about %.0f s left\n",
                         progress.step, run.fit.steps, progress.error, elapsed,
                         elapsed * (run.fit.steps - progress.step) / progress.step);
        },
        [] { return interrupted != 0; });
    report(interrupted != 0 ? "interrupted; the fit so far" : "the fit", tuned);
    for (const std::string& note : taperedWeightsAtBounds(tuned)) std::fprintf(stderr, "tune-strong: warning: %s\n", note.c_str());

    // Printed before the check by play, so the fitted set is available even when the games reject
    // it and no file is written.
    std::fputs(taperedWeightsText(tuned).c_str(), stdout);
    // Without the flush, the set could sit in the buffer for as long as the games last, and be
    // lost if the program were killed meanwhile.
    std::fflush(stdout);
    // An interrupted fit is neither played nor written to the weights file; standard output is the
    // only place its weights go.
    if (interrupted != 0) return 130;

    // 4. The check by play
    if (run.verifyGames > 0) {
        const std::string program = workerProgram("tune-strong");
        if (program.empty()) return 1;
        std::fprintf(stderr, "tune-strong: the fit against the start, %d ms a move, until the test decides (games in %s)\n",
                     run.play.timeLimit, VerifyFileName);
        run.play.searchProfile = SearchProfile::Strong;
        run.play.engine1 = EvaluationParameters();
        // The fitted set is engine 1 and the start engine 2. The verdict and the win counts below
        // rely on this order: swapped, accepting H1 would speak for the start.
        run.play.engine1Tapered = tuned;
        run.play.engine2Tapered = start;
        // The sets are the hand-made evaluation's: a network would not read them.
        run.play.engine1Network = run.play.engine2Network = NoNetworkWord;
        run.play.consoleLines = false;
        // Standard output holds the fitted set alone, loadable whatever the check decides.
        run.play.consoleStream = stderr;
        run.play.gameFile = VerifyFileName;
        // The flag set by the fit's handler is not looked at any more from here on, so stopping
        // the games needs this handling of its own.
        catchStopSignals();
        // Declared before the player taken from it, so it is destroyed after it.
        WorkerPool pool(program);
        GamePlayer player = pool.player();
        TestTotals totals;
        since = nowMilliseconds();
        // A status other than 0 ends the command without writing the set; totals is only read
        // after a 0.
        const int status = runParallelTest(run.verifyGames, run.play, player, &totals);
        if (status != 0) return status;
        // Draws are not counted separately but follow from the rest: 200 games with 60 and 40 wins
        // print as +60 -40 =100.
        std::fprintf(stderr, "tune-strong: %s after %d games (+%d -%d =%d) in %.0f s: ", sprtVerdict(totals.decision),
                     totals.games, totals.engine1Wins, totals.engine2Wins,
                     totals.games - totals.engine1Wins - totals.engine2Wins, secondsSince(since));
        // Anything but an accepted H1 counts as not shown better, so a test that uses up its games
        // undecided leaves the set unwritten, just as an accepted H0 does.
        if (totals.decision != SprtDecision::AcceptH1) {
            std::fprintf(stderr, "the fit is not shown better than the start; %s is not written\n", run.weightsPath.c_str());
            return 1;
        }
        std::fprintf(stderr, "the fit plays better than the start\n");
    }

    std::string error;
    // Reached either without --verify or after the fitted set has passed the check.
    if (!writeTaperedWeightsFile(run.weightsPath, tuned, error)) {
        std::fprintf(stderr, "tune-strong: %s\n", error.c_str());
        return FileWriteStatus;
    }
    std::fprintf(stderr, "tune-strong: weights in %s\n", run.weightsPath.c_str());
    return 0;
}

// The options from --openings to --beta are declared by the shared helpers addOpeningOptions and
// addSprtOptions, but this synopsis lists them by hand, so a change in those helpers has to be
// carried over here.
const ToolRegistration tuneStrongRegistration{
    "tune-strong",
    "tune-strong POSITIONS... [-o WEIGHTS] [--start WEIGHTS] [--jobs N] [--steps N] [--rate R] [--pull P] [--hold-out H] "
    "[--verify GAMES] [--move-time MS] [--seed S] [--openings PGN] [--opening-start N] "
    "[--random-plies R] [--sprt ELO0 ELO1] [--alpha A] [--beta B]",
    "the strong profile's tapered weights fitted to labelled positions, checked by play",
    &runTuneStrong};

}  // namespace

}  // namespace qev
