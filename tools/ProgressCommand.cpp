// The strength curve of an evolution: chosen generations' mean weights against the defaults.
#include <climits>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "tools/Tool.h"
#include "tools/Workers.h"
#include "tuning/ParallelTuning.h"
#include "tuning/Population.h"
#include "tuning/StrengthCurve.h"
#include "tuning/WorkerPool.h"

namespace qev {

namespace {

constexpr const char* ProgressUsage =
    "progress [STATISTICS] [--games G] [--every B] [--move-time MS] [--moves N] [--jobs N] [--seed S]";

bool writeTable(const std::string& table) {
    std::FILE* file = std::fopen(StrengthFileName, "w");
    bool written = file != nullptr && std::fputs(table.c_str(), file) >= 0;
    if (file != nullptr) written = std::fclose(file) == 0 && written;
    if (!written) std::fprintf(stderr, "qev-tool: cannot write \"%s\"\n", StrengthFileName);
    return written;
}

int runProgress(int argc, char** argv) {
    ParallelOptions options;
    options.jobs = cores();
    options.timeLimit = 100;
    options.seed = static_cast<std::uint32_t>(std::time(nullptr));
    options.consoleLines = false;
    int games = 20, every = 1;
    std::string input = AverageFileName;
    bool haveInput = false;
    for (int i = 0; i < argc; ++i) {
        const std::string option = argv[i];
        const auto value = [&](long long low, long long high) -> std::optional<long long> {
            if (i + 1 >= argc) return std::nullopt;
            const auto number = parseInteger(argv[++i]);
            if (!number || *number < low || *number > high) return std::nullopt;
            return number;
        };
        std::optional<long long> number;
        if (option == "--games") {
            // Whole pairs, so each side plays each colour alike.
            if (!(number = value(2, 100000)) || *number % 2 != 0) return usageError("--games needs an even number from 2");
            games = static_cast<int>(*number);
        } else if (option == "--every") {
            if (!(number = value(1, 100000))) return usageError("--every needs a number from 1");
            every = static_cast<int>(*number);
        } else if (option == "--jobs") {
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
        } else if (!haveInput && !option.starts_with("-")) {
            input = option;
            haveInput = true;
        } else {
            return usageError("usage: qev-tool %s", ProgressUsage);
        }
    }
    std::string text, reason;
    if (!readWholeFile(input.c_str(), text, reason)) return usageError("cannot read \"%s\": %s", input.c_str(), reason.c_str());
    std::vector<std::string> warnings;
    const std::vector<StatisticsBlock> blocks = readStatistics(text, warnings);
    for (const std::string& warning : warnings) std::fprintf(stderr, "qev-tool: %s: %s\n", input.c_str(), warning.c_str());
    if (blocks.empty()) return usageError("%s holds no complete block", input.c_str());
    const std::string program = programPath();
    if (program.empty()) {
        std::fprintf(stderr, "qev-tool: cannot find the program to run as a worker\n");
        return 1;
    }

    catchStopSignals();
    WorkerPool pool(program);
    GamePlayer player = pool.player();
    std::vector<StrengthPoint> points;
    std::fputs(strengthTable(points).c_str(), stdout);
    for (const int generation : chosenGenerations(static_cast<int>(blocks.size()), every)) {
        options.engine1 = blockWeights(blocks[generation]);
        options.gameFile = "progress-" + std::to_string(generation) + ".pgn";
        TestTotals totals;
        const int status = runParallelTest(games, options, player, &totals);
        if (status != 0) return status;
        points.push_back({generation, totals.engine1Wins, totals.engine2Wins,
                          totals.games - totals.engine1Wins - totals.engine2Wins});
        // Written after each generation: an interrupted run keeps the points measured.
        if (!writeTable(strengthTable(points))) return 1;
        const std::string table = strengthTable({points.back()});
        std::fputs(table.c_str() + table.find('\n') + 1, stdout);
        std::fflush(stdout);
        options.seed = options.seed * 1103515245u + 12345u;  // other openings for the next generation
    }
    return 0;
}

const ToolRegistration progressRegistration{"progress", ProgressUsage, &runProgress};

}  // namespace

}  // namespace qev
