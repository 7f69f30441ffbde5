// Fresh self-play games of the default weights as standard PGN, the tuner's data.
#include <climits>
#include <cstdio>
#include <ctime>
#include <string>

#include "tools/Tool.h"
#include "tools/Workers.h"
#include "tuning/SelfPlay.h"
#include "tuning/TestAndTune.h"
#include "tuning/WorkerPool.h"

namespace qev {

namespace {

constexpr const char* SelfPlayUsage =
    "selfplay GAMES [--jobs N] [--move-time MS] [--moves N] [--seed S] [-o PGN] [--commands]";

int runSelfPlayCommand(int argc, char** argv) {
    ParallelOptions options;
    options.jobs = cores();
    options.timeLimit = 100;
    options.seed = static_cast<std::uint32_t>(std::time(nullptr));
    long long games = -1;
    std::string output;
    bool commands = false;
    for (int i = 0; i < argc; ++i) {
        const std::string option = argv[i];
        const auto value = [&](long long low, long long high) -> std::optional<long long> {
            if (i + 1 >= argc) return std::nullopt;
            const auto number = parseInteger(argv[++i]);
            if (!number || *number < low || *number > high) return std::nullopt;
            return number;
        };
        std::optional<long long> number;
        if (option == "--jobs") {
            if (!(number = value(1, 1024))) return usageError("--jobs needs a number from 1 to 1024");
            options.jobs = static_cast<int>(*number);
        } else if (option == "--move-time") {
            if (!(number = value(1, 3600000))) return usageError("--move-time needs milliseconds from 1");
            options.timeLimit = static_cast<int>(*number);
        } else if (option == "--moves") {
            if (!(number = value(1, 300))) return usageError("--moves needs a number from 1 to 300");
            options.moveLimit = static_cast<int>(*number);
        } else if (option == "--seed") {
            if (!(number = value(0, UINT32_MAX))) return usageError("--seed needs a number from 0");
            options.seed = static_cast<std::uint32_t>(*number);
        } else if (option == "-o") {
            if (i + 1 >= argc) return usageError("-o needs a file name");
            output = argv[++i];
        } else if (option == "--commands") {
            commands = true;
        } else if (games < 0 && (number = parseInteger(option)) && *number >= 0 && *number <= INT_MAX) {
            games = *number;
        } else {
            return usageError("usage: qev-tool %s", SelfPlayUsage);
        }
    }
    if (games < 0) return usageError("usage: qev-tool %s", SelfPlayUsage);
    if (commands) {
        std::vector<GameOrder> orders = selfPlayOrders(static_cast<int>(games), options);
        printWorkerCommands(orders);
        return 0;
    }
    const std::string program = programPath();
    if (program.empty()) {
        std::fprintf(stderr, "qev-tool: cannot find the program to run as a worker\n");
        return 1;
    }
    std::FILE* out = output.empty() ? stdout : std::fopen(output.c_str(), "w");
    if (out == nullptr) {
        std::fprintf(stderr, "qev-tool: cannot write \"%s\"\n", output.c_str());
        return 1;
    }
    catchStopSignals();
    int status = 0;
    {
        WorkerPool pool(program);
        GamePlayer player = pool.player();
        status = runSelfPlay(static_cast<int>(games), options, player, out);
    }
    if (out != stdout && std::fclose(out) != 0) {
        std::fprintf(stderr, "qev-tool: cannot write \"%s\"\n", output.c_str());
        return 1;
    }
    return status;
}

const ToolRegistration selfPlayRegistration{"selfplay", SelfPlayUsage, &runSelfPlayCommand};

}  // namespace

}  // namespace qev
