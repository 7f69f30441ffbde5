// Fresh self-play games of the default weights as standard PGN, the tuner's data.
#include <climits>
#include <cstdio>
#include <ctime>
#include <string>

#include "tools/MoveLimitOptions.h"
#include "tools/OpeningOptions.h"
#include "tools/SearchProfileOption.h"
#include "tools/Tool.h"
#include "tools/ToolArguments.h"
#include "tools/Workers.h"
#include "tuning/SelfPlay.h"
#include "tuning/TestAndTune.h"
#include "tuning/ToolFiles.h"
#include "tuning/WorkerPool.h"

namespace qev {

namespace {

// Options are checked first, then come the worker program, the output file and the games. The
// order matters for the output file: opening it empties it, so a mistyped option must be refused
// before that point.
int runSelfPlayCommand(int argc, char** argv) {
    ParallelOptions options;
    options.jobs = cores();
    options.timeLimit = 100;
    options.seed = static_cast<std::uint32_t>(std::time(nullptr));
    int games = 0;
    std::string output;
    bool commands = false;
    ToolArguments arguments("selfplay", "Plays GAMES games of the default weights against themselves, N at once, "
                            "and writes them as standard PGN, the tuner's data.");
    // 0 is allowed, unlike in the tools that need a result to report.
    arguments.operand("GAMES", "the number of games, 0 or more", games, 0, INT_MAX);
    arguments.option("jobs", "N", "games at once, 1 to 1024 (default: the number of cores)", options.jobs, 1, 1024);
    arguments.option("move-time", "MS", "milliseconds per move, 1 to 3600000 (default 100)", options.timeLimit, 1,
                     3600000);
    addPlayedMoveLimitOption(arguments, options.moveLimit);
    arguments.option("seed", "S", "the seed of the games and the random plies, 0 to 4294967295 (default: the clock)",
                     options.seed, 0, UINT32_MAX);
    addSearchProfileOption(arguments, options.searchProfile);
    OpeningArguments openings;
    addOpeningOptions(arguments, openings, options.starts);
    // An empty name means standard output; the code below tests for that and not for a separate
    // flag.
    arguments.option("o", "PGN", "the file of the games (default: standard output)", output);
    arguments.flag("commands", "prints each game's worker command instead of playing the games", commands);
    if (const auto status = arguments.parse(argc, argv)) return *status;
    // Needs the parsed move limit and profile, so it cannot move above parse. It also completes
    // options.starts before the game orders are made from it.
    if (const auto status = finishOpeningOptions(arguments, openings, options.moveLimit, options.searchProfile, options.starts)) return *status;
    // Leaves before the worker program is looked up and before the output file is opened, so
    // printing the commands starts no worker and leaves an existing -o file untouched.
    if (commands) {
        std::vector<GameOrder> orders = selfPlayOrders(games, options);
        printWorkerCommands(orders);
        return 0;
    }
    const std::string program = workerProgram("qev-tool");
    if (program.empty()) return 1;
    std::FILE* out = stdout;
    if (!output.empty()) {
        try {
            // Mode "w" discards what the file held. Opening it before the games means a bad path
            // costs no playing time.
            out = openChecked(output.c_str(), "w");
        } catch (const FileWriteError& error) {
            std::fprintf(stderr, "selfplay: %s\n", error.what());
            return FileWriteStatus;
        }
    }
    catchStopSignals();
    int status = 0;
    {
        // The inner block ends the player and the pool before the file is closed below, so neither
        // outlives the stream the games were written to.
        WorkerPool pool(program);
        GamePlayer player = pool.player();
        status = runSelfPlay(games, options, player, out, output.empty() ? "standard output" : output.c_str());
    }
    // Only a file opened here is closed here; standard output belongs to the process.
    if (out != stdout) {
        try {
            // Buffered text may reach the disk only at the close, so a full disk can show up this
            // late. The write failure then replaces the status of the games, which would otherwise
            // report success for an incomplete file.
            closeChecked(out, output.c_str());
        } catch (const FileWriteError& error) {
            std::fprintf(stderr, "selfplay: %s\n", error.what());
            return FileWriteStatus;
        }
    }
    // The games' own status is passed on only after the file has been closed, also when the run
    // ended early.
    return status;
}

const ToolRegistration selfPlayRegistration{
    "selfplay",
    "selfplay GAMES [--jobs N] [--move-time MS] [--moves N] [--seed S] [--search designed|strong] [--openings PGN] "
    "[--opening-start N] [--random-plies R] [-o PGN] [--commands]",
    "fresh self-play games as standard PGN, several at once",
    &runSelfPlayCommand};

}  // namespace

}  // namespace qev
