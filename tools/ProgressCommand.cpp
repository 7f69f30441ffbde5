// The strength curve of an evolution: chosen generations' mean weights against the defaults.
#include <climits>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "tools/MoveLimitOptions.h"
#include "tools/OpeningOptions.h"
#include "tools/Tool.h"
#include "tools/ToolArguments.h"
#include "tools/Workers.h"
#include "tuning/ParallelTuning.h"
#include "tuning/Population.h"
#include "tuning/StrengthCurve.h"
#include "tuning/ToolFiles.h"
#include "tuning/WorkerPool.h"

namespace qev {

namespace {

// The table as it stands, written whole each time; a file that cannot be written ends the run.
void writeTable(const std::string& table) {
    // Mode "w" empties the old file first, so the text passed in must be the full table and not
    // just a new row. Failures leave here as FileWriteError, which the caller has to catch and
    // turn into an exit status.
    std::FILE* file = openChecked(StrengthFileName, "w");
    std::fputs(table.c_str(), file);
    closeChecked(file, StrengthFileName);
}

// Everything that can fail cheaply is checked before the first game: options, openings, the
// statistics file, the worker program and the output file. After that one ParallelOptions serves
// every generation; the loop changes only the weights, the game file and the seed, so the points
// of the curve are measured under the same conditions.
int runProgress(int argc, char** argv) {
    ParallelOptions options;
    // The defaults must be in place before the options are declared and parsed, because the
    // options write straight into these same fields.
    options.jobs = cores();
    options.timeLimit = 100;
    options.seed = static_cast<std::uint32_t>(std::time(nullptr));
    options.consoleLines = false;
    int games = 20, every = 1;
    std::optional<std::string> statistics;
    ToolArguments arguments("progress", "Plays the rounded mean weights of chosen generations of an evolution "
                                        "against the defaults, as test does, and writes the strength curve to "
                                        "progress.txt and standard output.");
    arguments.optionalOperand("STATISTICS", "the statistics file (default: average_and_desviation.txt)", statistics);
    arguments.option("games", "G", "games per generation, an even number from 2 to 100000 (default 20)",
                     [&games](std::string_view text) -> std::string {
                         // Whole pairs, so each side plays each colour alike.
                         const auto number = parseInteger(text);
                         // The emptiness test comes first because the later ones dereference the
                         // number. 20 passes, 7 is refused as odd, and the upper bound also keeps
                         // the cast to int below from losing anything.
                         if (!number || *number < 2 || *number > 100000 || *number % 2 != 0)
                             return "must be an even integer from 2 to 100000";
                         games = static_cast<int>(*number);
                         return {};
                     });
    arguments.option("every", "B", "every B-th generation, 1 to 100000, and the last (default 1)", every, 1, 100000);
    arguments.option("move-time", "MS", "milliseconds per move, 1 to 3600000 (default 100)", options.timeLimit, 1,
                     3600000);
    addPlayedMoveLimitOption(arguments, options.moveLimit);
    arguments.option("jobs", "N", "games at once, 1 to 1024 (default: the number of cores)", options.jobs, 1, 1024);
    arguments.option("seed", "S", "the seed of the games and the random plies, 0 to 4294967295 (default: the clock)",
                     options.seed, 0, UINT32_MAX);
    OpeningArguments openings;
    addOpeningOptions(arguments, openings, options.starts);
    if (const auto status = arguments.parse(argc, argv)) return *status;
    // Runs after parse because it needs the final move limit. The profile is fixed here since this
    // command declares no option for it.
    if (const auto status = finishOpeningOptions(arguments, openings, options.moveLimit, SearchProfile::Designed, options.starts)) return *status;
    const std::string input = statistics.value_or(AverageFileName);
    std::vector<StatisticsBlock> blocks;
    if (const auto status = readStatisticsFile(input, blocks)) return *status;
    const std::string program = workerProgram("qev-tool");
    if (program.empty()) return 1;

    try {
        // Tried before any game is played, so that an unwritable table is found now and not after
        // the first generation's games.
        checkWritable(StrengthFileName);
    } catch (const FileWriteError& error) {
        std::fprintf(stderr, "progress: %s\n", error.what());
        return FileWriteStatus;
    }

    catchStopSignals();
    WorkerPool pool(program);
    GamePlayer player = pool.player();
    std::vector<StrengthPoint> points;
    // With no points yet this prints the table's heading; the loop then adds one row per
    // generation beneath it.
    std::fputs(strengthTable(points).c_str(), stdout);
    // Each generation is used as an index into blocks, so it has to lie between 0 and
    // blocks.size() - 1.
    for (const int generation : chosenGenerations(static_cast<int>(blocks.size()), every)) {
        options.engine1 = blockWeights(blocks[generation]);
        // Every generation gets a game file of its own: generation 40 writes to progress-40.pgn.
        options.gameFile = "progress-" + std::to_string(generation) + ".pgn";
        TestTotals totals;
        // The generation plays as engine 1, so the totals read from its side. A nonzero status
        // ends the command at once, and this generation adds no point.
        const int status = runParallelTest(games, options, player, &totals);
        if (status != 0) return status;
        // Draws are what the wins leave over: 20 games with 9 wins and 6 losses give 5 draws.
        points.push_back({generation, totals.engine1Wins, totals.engine2Wins,
                          totals.games - totals.engine1Wins - totals.engine2Wins});
        // Written after each generation: an interrupted run keeps the points measured.
        try {
            writeTable(strengthTable(points));
        } catch (const FileWriteError& error) {
            std::fprintf(stderr, "progress: %s\n", error.what());
            return FileWriteStatus;
        }
        // A table of the newest point alone, printed from just after its first line break, gives
        // the row without repeating the heading. Were there no line break, npos + 1 would wrap to
        // 0 and the whole text would be printed.
        const std::string table = strengthTable({points.back()});
        std::fputs(table.c_str() + table.find('\n') + 1, stdout);
        // Without the flush, a row sent to a pipe or file could sit in the buffer while the next
        // generation plays.
        std::fflush(stdout);
        // Other games and random plies for the next generation; the openings come in the same order.
        options.seed = options.seed * 1103515245u + 12345u;
    }
    return 0;
}

// The usage text is written by hand, so an option added in runProgress must be added here too.
const ToolRegistration progressRegistration{
    "progress",
    "progress [STATISTICS] [--games G] [--every B] [--move-time MS] [--moves N] [--jobs N] [--seed S] "
    "[--openings PGN] [--opening-start N] [--random-plies R]",
    "the strength curve of an evolution: its generations against the defaults",
    &runProgress};

}  // namespace

}  // namespace qev
