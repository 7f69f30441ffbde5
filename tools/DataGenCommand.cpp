// The network's data: self-play positions of the strong profile with their scores and results,
// and the text of such a file.
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/OpeningOptions.h"
#include "tools/Tool.h"
#include "tools/ToolArguments.h"
#include "tools/Workers.h"
#include "tuning/DataGeneration.h"
#include "tuning/ParallelTuning.h"
#include "tuning/TrainingData.h"

namespace qev {

namespace {

// Put into the options before the opening options are declared, so it stands unless an option
// replaces it. Printed commands spell out the resulting number instead of relying on this default.
constexpr int DefaultRandomPlies = 6;

// The commands of a run split into chunks of games, each writing a file of its own named by its
// first game, so the files joined in name order hold the games in order.
void printChunkCommands(const DataGenerationOptions& options, std::uint32_t chunk, const std::string& output,
                        const std::string& openingsFile, int randomPlies) {
    const std::string program = shellQuoted(programPath());
    // Kept in 64 bits, as is the loop variable: stepping by a chunk may pass 4294967295, and a
    // 32-bit counter would wrap to a small number and never reach the end.
    const std::uint64_t end = static_cast<std::uint64_t>(options.firstGame) + options.games;
    for (std::uint64_t first = options.firstGame; first < end; first += chunk) {
        // The last chunk takes what is left: 250 games in chunks of 100 give 100, 100 and 50.
        const std::uint64_t games = std::min<std::uint64_t>(chunk, end - first);
        char name[32];
        // Ten digits hold the largest game number, 4294967295, so the zero padding makes name
        // order equal number order: .0000000100 sorts before .0000001000.
        std::snprintf(name, sizeof name, ".%010llu", static_cast<unsigned long long>(first));
        // POSITIONS is 0, so each command is bounded by its games alone and the chunks cover the
        // range without gaps or overlaps. They share the seed and differ in their game numbers and
        // output file.
        std::string line = program + " datagen 0 -o " + shellQuoted(output + name) + " --first-game " +
                           std::to_string(first) + " --games " + std::to_string(games) + " --nodes " +
                           std::to_string(options.nodes) + " --seed " + std::to_string(options.seed) +
                           " --random-plies " + std::to_string(randomPlies) + " --jobs 1";
        if (!openingsFile.empty()) line += " --openings " + shellQuoted(openingsFile);
        // An empty network means that none was named, so the command leaves the option out and
        // takes the same default itself.
        if (!options.network.empty()) line += " --net " + shellQuoted(options.network);
        std::printf("%s\n", line.c_str());
    }
}

// Whole seconds as hours, minutes and seconds, the fraction dropped and the hours not wrapped at a
// day: 3725.9 gives 1:02:05.
std::string clockText(double seconds) {
    const long long s = static_cast<long long>(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return text;
}

// Checks everything that can be refused, then either prints commands or plays. Returns 0 when
// done, 1 when generation fails, and 128 plus the signal number when a stop signal ended the run.
int runDataGen(int argc, char** argv) {
    DataGenerationOptions options;
    options.jobs = cores();
    options.starts.randomPlies = DefaultRandomPlies;
    // Wider than the 32-bit fields they end up in, so that the range checks below see the values
    // before they are narrowed.
    long long positions = 0, games = 0, firstGame = 0, chunk = 0;
    std::string output;
    bool commands = false;
    ToolArguments arguments("datagen",
                            "Plays self-play games of the strong profile at NODES a move and appends their quiet "
                            "positions (not in check, the move found no capture or promotion, no mate score) with "
                            "the search's score and the game's result to FILE, until it holds POSITIONS; run again, "
                            "it goes on after the last game the file holds.");
    arguments.operand("POSITIONS", "the positions the file is to hold, 0 for as many as --games gives", positions, 0,
                      LLONG_MAX);
    arguments.option("o", "FILE", "the data file, appended to (required)", output);
    arguments.option("nodes", "N", "moves searched a move, 100 to 100000000 (default 5000)", options.nodes, 100,
                     100000000);
    arguments.option("seed", "S", "the seed of the games' random plies, 0 to 4294967295 (default 1)", options.seed, 0,
                     UINT32_MAX);
    arguments.option("jobs", "J", "games at once, each on a thread, 1 to 1024 (default: the number of cores)",
                     options.jobs, 1, 1024);
    arguments.option("first-game", "K", "the number of the first game, for a run split over machines (default 0)",
                     firstGame, 0, UINT32_MAX);
    arguments.option("games", "G", "the games to play from the first, 0 for no limit (default 0)", games, 0,
                     UINT32_MAX);
    arguments.option("net", "FILE", "the engines' network (none: the hand-made evaluation; default: the built-in one)",
                     options.network);
    OpeningArguments openings;
    addOpeningOptions(arguments, openings, options.starts);
    arguments.flag("commands", "prints a command a chunk of --games instead of playing (see --chunk)", commands);
    arguments.option("chunk", "G", "games a command of --commands, 1 to 1000000 (default 100)", chunk, 1, 1000000);
    if (const auto status = arguments.parse(argc, argv)) return *status;
    if (output.empty()) return arguments.fail("-o FILE is required");
    if (positions == 0 && games == 0) return arguments.fail("give POSITIONS, --games G, or both");
    // Both numbers are at most 4294967295, so the 64-bit sum cannot overflow, and once it passes
    // the casts below lose nothing.
    if (firstGame + games > UINT32_MAX) return arguments.fail("--first-game and --games go past game 4294967295");
    // The option accepts nothing below 1, so 0 can only mean that --chunk was not given; the
    // default of 100 is filled in when the commands are printed.
    if (chunk != 0 && !commands) return arguments.fail("--chunk goes with --commands");
    if (commands && games == 0) return arguments.fail("--commands needs --games G");
    if (const auto status = finishOpeningOptions(arguments, openings, 0, SearchProfile::Strong, options.starts))
        return *status;
    options.positions = static_cast<std::uint64_t>(positions);
    options.games = static_cast<std::uint32_t>(games);
    options.firstGame = static_cast<std::uint32_t>(firstGame);
    // Tried before either branch, so that an unusable network is reported here and not by each
    // printed command or after the games have started.
    if (std::string error; !dataNetworkLoads(options, error)) return usageError("%s", error.c_str());
    if (commands) {
        printChunkCommands(options, chunk == 0 ? 100 : static_cast<std::uint32_t>(chunk), output,
                           openings.file, options.starts.randomPlies);
        return 0;
    }

    catchStopSignals();
    const auto started = std::chrono::steady_clock::now();
    const bool terminal = isatty(STDERR_FILENO) != 0;
    // What the file held before this run: the rate counts this run's positions only.
    std::uint64_t before = 0, torn = 0;
    std::string error;
    // A file that cannot be opened, as on a first run, leaves the count at 0.
    if (std::FILE* existing = std::fopen(output.c_str(), "rb")) {
        std::fclose(existing);
        trainingFileSize(output, before, torn, error);
    }
    // An hour back is longer than either reporting interval, so the first progress report is
    // printed at once.
    auto lastLine = started - std::chrono::hours(1);
    const auto report = [&](const DataGenerationProgress& done) {
        const auto now = std::chrono::steady_clock::now();
        // A terminal line is redrawn in place twice a second at most; a log gets a new line every
        // 30 seconds at most, to stay short.
        if (now - lastLine < std::chrono::milliseconds(terminal ? 500 : 30000)) return;
        lastLine = now;
        const double seconds = std::chrono::duration<double>(now - started).count();
        std::string line = "datagen: " + std::to_string(done.positions) + " positions";
        if (options.positions > 0) line += " of " + std::to_string(options.positions);
        line += ", " + std::to_string(done.games) + " games, " + clockText(seconds);
        // The count includes what the file already held. With 10000 positions before and 16000
        // after 60 seconds the rate is 100 a second, and a target of 40000 leaves 24000, shown as
        // 0:04:00. The min keeps the unsigned difference from wrapping below zero, and the max
        // keeps the divisor above zero.
        const double rate = (done.positions - std::min(before, done.positions)) / std::max(seconds, 1e-3);
        if (options.positions > 0 && rate > 0 && done.positions < options.positions)
            line += ", about " + clockText((options.positions - done.positions) / rate) + " left";
        // On a terminal the carriage return goes back to the line's start and the escape sequence
        // erases the rest, so a shorter line leaves no tail of a longer one.
        std::fprintf(stderr, terminal ? "\r%s\033[K" : "%s\n", line.c_str());
        std::fflush(stderr);
    };
    const bool ok = generateData(output, options, [] { return stopSignal != 0; }, report, error);
    // The progress line has no newline of its own; without this the next message would run on from
    // it.
    if (terminal) std::fprintf(stderr, "\n");
    if (!ok) {
        std::fprintf(stderr, "datagen: %s\n", error.c_str());
        return 1;
    }
    std::uint64_t records = 0;
    // Read back from the file and not taken from the last report, which may have been skipped by
    // the interval. If the reading fails, only this message is lost and the exit status stays the
    // same.
    if (trainingFileSize(output, records, torn, error))
        std::fprintf(stderr, "datagen: %s holds %llu positions\n", output.c_str(), static_cast<unsigned long long>(records));
    // The shell's convention for a run ended by a signal: an interrupt, signal 2, gives 130.
    return stopSignal != 0 ? 128 + stopSignal : 0;
}

// Loads the whole file before printing, so a file that cannot be read prints no positions, even
// with a small --limit.
int runDataDump(int argc, char** argv) {
    std::string input;
    long long limit = 0;
    ToolArguments arguments("data-dump", "Prints each position of a data file as a line: FEN, score (centipawns, "
                                         "White's side), result (1, 0.5 or 0 for White) and game number.");
    arguments.operand("FILE", "a data file of datagen", input);
    arguments.option("limit", "N", "the first N positions only (default: all)", limit, 0, LLONG_MAX);
    if (const auto status = arguments.parse(argc, argv)) return *status;
    std::vector<TrainingPosition> positions;
    std::string error;
    if (!readTrainingFile(input, positions, error)) {
        std::fprintf(stderr, "data-dump: %s\n", error.c_str());
        return 1;
    }
    // Indexed by the record's result, which counts White's half points: 0 for a loss, 1 for a
    // draw, 2 for a win.
    const char* const results[] = {"0", "0.5", "1"};
    long long printed = 0;
    for (const TrainingPosition& position : positions) {
        // A limit of 0 prints all. With a limit of 2 the counter reads 0 and 1 for the lines
        // printed, and 2 ends the loop.
        if (limit > 0 && printed++ >= limit) break;
        // A FEN has spaces but no commas, so a line splits cleanly into four fields at its commas.
        std::printf("%s,%d,%s,%u\n", trainingFen(position).c_str(), position.score, results[position.result],
                    position.game);
    }
    return 0;
}

// The usage text is written by hand, apart from the declarations in runDataGen, so an option added
// there must be added here too.
const ToolRegistration dataGenRegistration{
    "datagen",
    "datagen POSITIONS [-o FILE] [--nodes N] [--seed S] [--jobs J] [--first-game K] [--games G] [--net FILE] "
    "[--openings PGN] [--opening-start N] [--random-plies R] [--commands] [--chunk G]",
    "self-play positions of the strong profile with scores and results, the network's data",
    &runDataGen};

const ToolRegistration dataDumpRegistration{"data-dump", "data-dump FILE [--limit N]",
                                            "a data file of datagen as text, a position a line", &runDataDump};

}  // namespace

}  // namespace qev
