// The tuning tools with several games at once, and the worker that plays one game of them.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "tools/SprtArguments.h"
#include "tools/Workers.h"
#include "tools/Tool.h"
#include "tuning/GameOrder.h"
#include "tuning/ParallelTuning.h"
#include "tuning/WorkerPool.h"

namespace qev {

namespace {

struct RunArguments {
    long long count = 0;
    ParallelOptions options;
    bool commands = false;
};

// COUNT [--jobs N], and the options only tests and measurements use: --move-time MS and
// --moves N shorten the games, --seed S fixes the run's draws.
bool readRunArguments(int argc, char** argv, const char* usage, bool commandsAllowed, RunArguments& run) {
    run.options.jobs = cores();
    SprtArguments sprt;
    run.options.seed = static_cast<std::uint32_t>(std::time(nullptr));
    bool haveCount = false;
    for (int i = 0; i < argc; ++i) {
        const std::string option = argv[i];
        const auto value = [&](long long low, long long high) -> std::optional<long long> {
            if (i + 1 >= argc) return std::nullopt;
            const auto number = parseInteger(argv[++i]);
            if (!number || *number < low || *number > high) return std::nullopt;
            return number;
        };
        std::optional<long long> number;
        if (commandsAllowed) {
            const SprtOption read = readSprtOption(argc, argv, i, sprt);
            if (read == SprtOption::Bad) return false;
            if (read == SprtOption::Read) continue;
        }
        if (option == "--jobs") {
            if (!(number = value(1, 1024))) return usageError("--jobs needs a number from 1 to 1024"), false;
            run.options.jobs = static_cast<int>(*number);
        } else if (option == "--move-time") {
            if (!(number = value(1, 3600000))) return usageError("--move-time needs milliseconds from 1"), false;
            run.options.timeLimit = static_cast<int>(*number);
        } else if (option == "--moves") {
            if (!(number = value(1, 300))) return usageError("--moves needs a number from 1 to 300"), false;
            run.options.moveLimit = static_cast<int>(*number);
        } else if (option == "--seed") {
            if (!(number = value(0, UINT32_MAX))) return usageError("--seed needs a number from 0"), false;
            run.options.seed = static_cast<std::uint32_t>(*number);
        } else if (option == "--commands" && commandsAllowed) {
            run.commands = true;
        } else if (!haveCount) {
            const auto count = parseInteger(option);
            if (!count || *count < 0 || *count > INT_MAX) return usageError("usage: qev-tool %s", usage), false;
            run.count = *count;
            haveCount = true;
        } else {
            return usageError("usage: qev-tool %s", usage), false;
        }
    }
    if (!haveCount) return usageError("usage: qev-tool %s", usage), false;
    if (!sprtArgumentsComplete(sprt)) return false;
    run.options.sprt = sprt.test;
    return true;
}

int runWithWorkers(bool evolution, const RunArguments& run) {
    const std::string program = programPath();
    if (program.empty()) {
        std::fprintf(stderr, "qev-tool: cannot find the program to run as a worker\n");
        return 1;
    }
    catchStopSignals();
    WorkerPool pool(program);
    GamePlayer player = pool.player();
    const int count = static_cast<int>(run.count);
    return evolution ? runParallelEvolution(count, run.options, player) : runParallelTest(count, run.options, player);
}

constexpr const char* TestUsage = "test GAMES [--jobs N] [--commands] [--sprt ELO0 ELO1 [--alpha A] [--beta B]]";
constexpr const char* EvolutionUsage = "evolution GENERATIONS [--jobs N]";

int runTest(int argc, char** argv) {
    RunArguments run;
    if (!readRunArguments(argc, argv, TestUsage, true, run)) return ToolUsageError;
    if (!run.commands) return runWithWorkers(false, run);
    std::vector<GameOrder> orders = testOrders(static_cast<int>(run.count), run.options);
    printWorkerCommands(orders);
    return 0;
}

int runEvolution(int argc, char** argv) {
    RunArguments run;
    if (!readRunArguments(argc, argv, EvolutionUsage, false, run)) return ToolUsageError;
    return runWithWorkers(true, run);
}

// The worker: plays one game; the record goes to standard output, the console text to
// standard error.
int runPlayGame(int argc, char** argv) {
    std::string error;
    const auto order = parseOrder(argc, argv, error);
    if (!order) return usageError("%s: %s", WorkerCommand, error.c_str());
    std::fflush(stdout);
    const int recordFd = dup(STDOUT_FILENO);
    std::FILE* record = recordFd >= 0 ? fdopen(recordFd, "w") : nullptr;
    if (record == nullptr || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::fprintf(stderr, "qev-tool: cannot set up the worker's output\n");
        return 1;
    }
    // Unbuffered: each move reaches the pipe as it is written, so a game cut off keeps its moves.
    std::setvbuf(record, nullptr, _IONBF, 0);
    playOrder(*order, record);
    std::fclose(record);
    return 0;
}

const ToolRegistration testRegistration{"test", TestUsage, &runTest};
const ToolRegistration evolutionRegistration{"evolution", EvolutionUsage, &runEvolution};
// Hidden from the usage list: the tools run it.
const ToolRegistration playGameRegistration{WorkerCommand, nullptr, &runPlayGame};

}  // namespace

}  // namespace qev
