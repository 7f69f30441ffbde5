// The tuning tools with several games at once, and the worker that plays one game of them.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "frontend/Engine.h"
#include "tools/MoveLimitOptions.h"
#include "tools/OpeningOptions.h"
#include "tools/SearchProfileOption.h"
#include "tools/SprtArguments.h"
#include "tools/Tool.h"
#include "tools/ToolArguments.h"
#include "tools/Workers.h"
#include "tuning/GameOrder.h"
#include "tuning/ParallelTuning.h"
#include "tuning/WorkerPool.h"

namespace qev {

namespace {

// The parsed command line of one run, filled by readRunArguments and read by the two tool
// functions and runWithWorkers. commands can only become true for test, since evolution registers
// no such flag.
struct RunArguments {
    int count = 0;
    ParallelOptions options;
    bool commands = false;
};

// COUNT [--jobs N], and the options only tests and measurements use: --move-time MS and
// --moves N shorten the games, --seed S fixes the run's draws, --search chooses both sides' rules,
// and a test's --openings and --random-plies vary its starts.
std::optional<int> readRunArguments(int argc, char** argv, bool evolution, RunArguments& run) {
    // The number of cores and, below, the clock's seed go in before parse, so they stand when the
    // command line leaves those options out.
    run.options.jobs = cores();
    SprtArguments sprt;
    OpeningArguments openings;
    // The cast keeps the low 32 bits of the clock, the same range --seed accepts. Two runs started
    // within one second without --seed therefore begin with equal seeds.
    run.options.seed = static_cast<std::uint32_t>(std::time(nullptr));
    const char* summary = evolution ? "Tunes the 35 positional weights over GENERATIONS generations, as the "
                                      "console's evolution does, with N games at once."
                                    : "Plays GAMES test games of the population's average against the default "
                                      "weights, as the console's test does, with N games at once.";
    ToolArguments arguments(evolution ? "evolution" : "test", summary);
    if (evolution) arguments.operand("GENERATIONS", "the number of generations, 0 or more", run.count, 0, INT_MAX);
    else arguments.operand("GAMES", "the number of games, 0 or more", run.count, 0, INT_MAX);
    arguments.option("jobs", "N", "games at once, 1 to 1024 (default: the number of cores)", run.options.jobs, 1,
                     1024);
    if (!evolution)
        arguments.flag("commands", "prints each game's worker command instead of playing the games", run.commands);
    arguments.option("move-time", "MS",
                     evolution ? "milliseconds per move, 1 to 3600000 (default 3000)"
                               : "milliseconds per move, 1 to 3600000 (default 2000)",
                     run.options.timeLimit, 1, 3600000);
    addPlayedMoveLimitOption(arguments, run.options.moveLimit);
    arguments.option("seed", "S", "the seed of the run's draws, 0 to 4294967295 (default: the clock)",
                     run.options.seed, 0, UINT32_MAX);
    addSearchProfileOption(arguments, run.options.searchProfile);
    // Evolution registers neither these options nor the sequential test's, so openings and sprt
    // keep their initial values there, though the finishing calls below run for both tools.
    if (!evolution) addOpeningOptions(arguments, openings, run.options.starts);
    if (!evolution) {
        arguments.option("engine1-net", "FILE",
                         "engine 1's network with --search strong (none: the hand-made evaluation; default: the "
                         "built-in one)",
                         run.options.engine1Network);
        arguments.option("engine2-net", "FILE", "engine 2's network, as --engine1-net", run.options.engine2Network);
    }
    if (!evolution)
        addSprtOptions(arguments, sprt,
                       "stops once the sequential test decides: engine 1 ELO1 (H1) or ELO0 (H0) stronger, "
                       "Elo from -1000 to 1000");
    // A value ends the tool with that exit status, and an empty optional means go on. This
    // function makes the same promise to its own callers.
    if (const auto status = arguments.parse(argc, argv)) return status;
    // A network that cannot be loaded is named before any game, not by every worker.
    for (const std::string* network : {&run.options.engine1Network, &run.options.engine2Network}) {
        // Empty means the option was not given, as is the case for evolution. Any other text,
        // "none" included, passes through both checks below.
        if (network->empty()) continue;
        if (run.options.searchProfile != SearchProfile::Strong) return arguments.fail("a network goes with --search strong");
        // The probe lasts for one pass of the loop and is used for its error text alone; the games
        // get the name kept in run.options.
        Engine probe;
        std::string error;
        if (!probe.loadNetwork(*network, error)) return usageError("%s", error.c_str());
    }
    // The move limit and the search rules are passed in, so this has to follow parse, when both
    // have their final values.
    if (const auto status = finishOpeningOptions(arguments, openings, run.options.moveLimit, run.options.searchProfile,
                                                    run.options.starts))
        return status;
    return finishSprtArguments(arguments, sprt, run.options.sprt);
}

// Plays the run through a pool of worker processes and returns its exit status, or 1 when this
// program's own path cannot be found. The stop signals are caught before the pool exists, so that
// no worker starts ahead of the handlers. player is declared after pool and so is destroyed before
// it.
int runWithWorkers(bool evolution, const RunArguments& run) {
    const std::string program = workerProgram("qev-tool");
    if (program.empty()) return 1;
    catchStopSignals();
    WorkerPool pool(program);
    GamePlayer player = pool.player();
    const int count = static_cast<int>(run.count);
    return evolution ? runParallelEvolution(count, run.options, player) : runParallelTest(count, run.options, player);
}

// Printed by the usage listing after "qev-tool ", and not derived from the options registered in
// readRunArguments: an option added there has to be added here too.
constexpr const char* TestUsage =
    "test GAMES [--jobs N] [--commands] [--move-time MS] [--moves N] [--seed S] [--search designed|strong] "
    "[--openings PGN] [--opening-start N] [--random-plies R] [--engine1-net FILE] [--engine2-net FILE] "
    "[--sprt ELO0 ELO1] [--alpha A] [--beta B]";
constexpr const char* EvolutionUsage =
    "evolution GENERATIONS [--jobs N] [--move-time MS] [--moves N] [--seed S] [--search designed|strong]";

int runTest(int argc, char** argv) {
    RunArguments run;
    if (const auto status = readRunArguments(argc, argv, false, run)) return *status;
    // With --commands no pool is made: the orders built from the same count and options are
    // printed, to be run elsewhere.
    if (!run.commands) return runWithWorkers(false, run);
    std::vector<GameOrder> orders = testOrders(static_cast<int>(run.count), run.options);
    printWorkerCommands(orders);
    return 0;
}

int runEvolution(int argc, char** argv) {
    RunArguments run;
    if (const auto status = readRunArguments(argc, argv, true, run)) return *status;
    return runWithWorkers(true, run);
}

// The worker: plays one game; the record goes to standard output, the console text to
// standard error.
int runPlayGame(int argc, char** argv) {
    std::string error;
    const auto order = parseOrder(argc, argv, error);
    if (!order) return usageError("%s: %s", WorkerCommand, error.c_str());
    // Text still buffered in stdout would otherwise be written after the redirection below, and so
    // land on standard error.
    std::fflush(stdout);
    // The copy keeps the original output reachable under a new number, say 3, before dup2 points 1
    // at standard error. From then on ordinary prints go to the console text and only record
    // reaches the pipe.
    const int recordFd = dup(STDOUT_FILENO);
    std::FILE* record = recordFd >= 0 ? fdopen(recordFd, "w") : nullptr;
    // A null record covers a failed dup as well as a failed fdopen, since the latter is not tried
    // on a negative descriptor.
    if (record == nullptr || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::fprintf(stderr, "qev-tool: cannot set up the worker's output\n");
        return 1;
    }
    // Unbuffered: each move reaches the pipe as it is written, so a game cut off keeps its moves.
    std::setvbuf(record, nullptr, _IONBF, 0);
    try {
        playOrder(*order, record);
    } catch (const std::runtime_error& failure) {
        // The moves written before the failure stay in the output; exit status 1 is what tells
        // this game from a finished one.
        std::fprintf(stderr, "qev-tool: %s: %s\n", WorkerCommand, failure.what());
        std::fclose(record);
        return 1;
    }
    std::fclose(record);
    return 0;
}

// Constructing these objects is what enters the commands in the table main searches, so nothing
// else refers to them. The table keeps the pointers, which is why the texts are literals or
// constants of static lifetime.
const ToolRegistration testRegistration{"test", TestUsage,
    "the console's test games, several at once, until a count or a sequential test", &runTest};
const ToolRegistration evolutionRegistration{"evolution", EvolutionUsage,
    "the console's evolution of the weights by self-play, several games at once", &runEvolution};
// Hidden from the usage list: the tools run it.
const ToolRegistration playGameRegistration{WorkerCommand, nullptr, nullptr, &runPlayGame};

}  // namespace

}  // namespace qev
