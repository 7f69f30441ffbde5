// The position-based tuner: weights fitted to the results of finished games.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "eval/WeightsFile.h"
#include "search/Search.h"
#include "tools/Tool.h"
#include "tuning/MatchScore.h"
#include "tuning/Population.h"
#include "tuning/PositionTuner.h"
#include "tuning/ToolFiles.h"

namespace qev {

namespace {

constexpr const char* TuneUsage = "tune PGN... [-o WEIGHTS] [--members FILE] [--jobs N] [--step S] [--hold-out H]";

volatile std::sig_atomic_t interrupted = 0;
extern "C" void onInterrupt(int) { interrupted = 1; }

struct TuneArguments {
    std::vector<std::string> games;
    std::string weightsPath = "weights.txt";
    std::string membersPath;
    int jobs = 1;
    int step = 2;  // small steps, so the check positions see the fit go by
    int holdOut = 5;  // one game in five checks the fit; 0 for none
};

bool readTuneArguments(int argc, char** argv, TuneArguments& run) {
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    run.jobs = cores > 0 ? static_cast<int>(cores) : 1;
    for (int i = 0; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "-o" || option == "--members") {
            if (!hasValue) return usageError("%s needs a file name", option.c_str()), false;
            (option == "-o" ? run.weightsPath : run.membersPath) = argv[++i];
        } else if (option == "--hold-out") {
            std::optional<long long> number;
            if (hasValue) number = parseInteger(argv[++i]);
            if (!number || *number < 0 || *number == 1 || *number > 1000)
                return usageError("--hold-out needs 0 or a number from 2 to 1000"), false;
            run.holdOut = static_cast<int>(*number);
        } else if (option == "--jobs" || option == "--step") {
            std::optional<long long> number;
            if (hasValue) number = parseInteger(argv[++i]);
            const long long high = option == "--jobs" ? 1024 : 64;
            if (!number || *number < 1 || *number > high)
                return usageError("%s needs a number from 1 to %lld", option.c_str(), high), false;
            (option == "--jobs" ? run.jobs : run.step) = static_cast<int>(*number);
        } else if (option.starts_with("-")) {
            return usageError("unknown option %s; usage: qev-tool %s", option.c_str(), TuneUsage), false;
        } else {
            run.games.push_back(option);
        }
    }
    if (run.games.empty()) return usageError("usage: qev-tool %s", TuneUsage), false;
    return true;
}

double seconds(std::int64_t since) { return static_cast<double>(nowMilliseconds() - since) / 1000.0; }

bool saveMembers(const std::string& path, const EvaluationParameters& weights) {
    // Every member the tuned set, so the population's average is that set.
    Population members;
    members.fill(weights);
    try {
        writeMembersFile(path, 0, members);
        return true;
    } catch (const FileWriteError& error) {
        std::fprintf(stderr, "qev-tool: %s\n", error.what());
        return false;
    }
}

int runTune(int argc, char** argv) {
    TuneArguments run;
    if (!readTuneArguments(argc, argv, run)) return ToolUsageError;

    const std::int64_t loadStart = nowMilliseconds();
    std::vector<PgnFile> files;
    for (const std::string& name : run.games) {
        std::string text, reason;
        if (!readWholeFile(name.c_str(), text, reason)) return usageError("cannot read \"%s\": %s", name.c_str(), reason.c_str());
        files.push_back(readPgn(text));
    }
    const PositionSet set = loadPositions(files, run.holdOut);
    std::fprintf(stderr,
                 "tune: %d games read, %d with a result used, %d with an unreadable move; %zu quiet positions to fit "
                 "and %zu to check, of %lld after the opening; loaded in %.1f s\n",
                 set.games, set.gamesUsed, set.gamesUnreadable, set.positions.size(), set.checkPositions.size(),
                 set.positionsSeen, seconds(loadStart));
    if (set.positions.empty()) {
        std::fprintf(stderr, "qev-tool: no positions to tune on\n");
        return 1;
    }

    const PositionTuner tuner(set.positions, run.jobs);
    const PositionTuner checker(set.checkPositions, run.jobs);
    const bool checked = !set.checkPositions.empty();
    const EvaluationParameters defaults;
    std::int64_t start = nowMilliseconds();
    const double k = tuner.fitK(defaults);
    const double defaultError = tuner.error(defaults, k);
    std::fprintf(stderr, "tune: K %.4f, error of the defaults %.6f, on the check positions %.6f (K fitted in %.1f s)\n",
                 k, defaultError, checked ? checker.error(defaults, k) : defaultError, seconds(start));

    std::string error;
    if (!writeWeightsFile(run.weightsPath, defaults, error)) {
        std::fprintf(stderr, "qev-tool: %s\n", error.c_str());
        return 1;
    }
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    bool saved = true;
    start = nowMilliseconds();
    std::int64_t passStart = start;
    const EvaluationParameters tuned = tuner.tune(
        defaults, k, run.step,
        [&](const EvaluationParameters& better, double) {
            // Kept in its file at once, so an interruption loses nothing found.
            saved = writeWeightsFile(run.weightsPath, better, error) && saved;
        },
        [&](const PositionTuner::Pass& pass) {
            std::fprintf(stderr,
                         "tune: pass %d, step %d, %d weights moved, error %.6f, on the check positions %.6f, %.1f s "
                         "(%.1f s elapsed)\n",
                         pass.number, pass.step, pass.changed, pass.error, pass.checkError, seconds(passStart),
                         seconds(start));
            passStart = nowMilliseconds();
        },
        [] { return interrupted != 0; }, checked ? &checker : nullptr);
    if (!saved) std::fprintf(stderr, "qev-tool: %s\n", error.c_str());
    if (!run.membersPath.empty() && !saveMembers(run.membersPath, tuned)) saved = false;
    std::fprintf(stderr, "tune: %s; error %.6f (defaults %.6f), on the check positions %.6f (defaults %.6f); weights in %s\n",
                 interrupted != 0 ? "interrupted, the best set so far kept" : "done", tuner.error(tuned, k),
                 defaultError, checked ? checker.error(tuned, k) : 0.0, checked ? checker.error(defaults, k) : 0.0,
                 run.weightsPath.c_str());
    std::fputs(weightsText(tuned).c_str(), stdout);
    if (!saved) return 1;
    return interrupted != 0 ? 130 : 0;
}

const ToolRegistration tuneRegistration{"tune", TuneUsage, &runTune};

}  // namespace

}  // namespace qev
