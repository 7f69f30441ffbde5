// The strong search's tunable constants by self-play (SPSA), several games at once, resumable.
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "frontend/Engine.h"
#include "tools/MoveLimitOptions.h"
#include "tools/NetworkOption.h"
#include "tools/OpeningOptions.h"
#include "tools/Tool.h"
#include "tools/ToolArguments.h"
#include "tools/Workers.h"
#include "tuning/Spsa.h"
#include "tuning/WorkerPool.h"

namespace qev {

namespace {

// Milliseconds a move of the tuner's games, unless --move-time says otherwise.
constexpr int SpsaMoveTime = 100;

// Written by hand beside the declarations in runSpsaCommand, so both have to change together.
constexpr const char* SpsaUsage =
    "spsa PAIRS [--jobs N] [--move-time MS] [--moves N] [--seed S] [--openings PGN] [--opening-start N] "
    "[--random-plies R] [--net FILE|none] [--state FILE] [--learning-rate R]";

// An empty return means the text was accepted; anything else is the message. The rate may already
// be overwritten when the range check refuses it, as with "5", so the caller must not go on after
// a message.
std::string readRate(std::string_view text, double& rate) {
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), rate);
    // Comparing end with the end of the text refuses trailing characters, as in "0.002x". The
    // finiteness test is needed because from_chars reads "nan", and both range comparisons are
    // false for it.
    if (failure != std::errc() || end != text.data() + text.size() || !std::isfinite(rate) || rate <= 0 || rate > 1)
        return "needs a number above 0, at most 1";
    return {};
}

// The arguments, the network, the openings and the saved state are all settled before a worker
// starts. The state then decides where runSpsa begins.
int runSpsaCommand(int argc, char** argv) {
    SpsaOptions options;
    ParallelOptions& games = options.games;
    games.jobs = cores();
    games.timeLimit = SpsaMoveTime;
    games.searchProfile = SearchProfile::Strong;
    games.seed = static_cast<std::uint32_t>(std::time(nullptr));
    // Keeps the games' console lines out of standard output, which carries the table of constants
    // printed at the end.
    games.consoleStream = stderr;
    int pairs = 0;
    OpeningArguments openings;
    ToolArguments arguments("spsa",
                            "Tunes the strong search's constants by PAIRS pairs of games, each of the values nudged "
                            "one way against them nudged the other; STATE holds where the run stands after every "
                            "pair, and a run started again with it goes on from there.");
    // Two games make a pair, so halving INT_MAX keeps the number of games within an int:
    // 1073741823 pairs are 2147483646 games.
    arguments.operand("PAIRS", "the run's pairs of games, 1 or more", pairs, 1, INT_MAX / 2);
    arguments.option("jobs", "N", "games at once, 1 to 1024 (default: the number of cores)", games.jobs, 1, 1024);
    arguments.option("move-time", "MS", "milliseconds per move, 1 to 3600000 (default 100)", games.timeLimit, 1,
                     3600000);
    addPlayedMoveLimitOption(arguments, games.moveLimit);
    arguments.option("seed", "S", "the seed of the nudges' signs and the random plies (default: the clock)", games.seed,
                     0, UINT32_MAX);
    addOpeningOptions(arguments, openings, games.starts);
    addNetworkOption(arguments, games.engine1Network);
    arguments.option("state", "FILE", "where the run stands (default spsa.txt)", options.statePath);
    arguments.option("learning-rate", "R",
                     "the last pair's step for a point of result, in nudges over the nudge (default 0.002)",
                     [&](std::string_view text) { return readRate(text, options.schedule.learningRate); });
    if (const auto status = arguments.parse(argc, argv)) return *status;
    if (!games.engine1Network.empty()) {
        // This engine exists only to try the network out. A bad file is reported once here,
        // instead of coming up later in the games.
        Engine probe;
        if (const auto status = applyNetworkOption(probe, games.engine1Network)) return *status;
    }
    if (const auto status = finishOpeningOptions(arguments, openings, games.moveLimit, games.searchProfile, games.starts))
        return *status;
    options.schedule.pairs = pairs;

    // The state of a new run; it is kept only if no state file is found.
    SpsaState state = SpsaState::start(pairs);
    struct stat status {};
    // Asking for the file's existence first keeps two cases apart: a missing file starts a new
    // run, while one that exists but cannot be read or parsed stops the command. Otherwise an
    // unreadable state would be taken for a fresh start and its progress lost.
    if (stat(options.statePath.c_str(), &status) == 0) {
        std::string text, reason;
        if (!readWholeFile(options.statePath.c_str(), text, reason))
            return usageError("cannot read \"%s\": %s", options.statePath.c_str(), reason.c_str());
        const auto read = readSpsaState(text, reason);
        if (!read) return usageError("%s: %s", options.statePath.c_str(), reason.c_str());
        // PAIRS is the length of the whole run, not the number still to play. A run of 1000 pairs
        // stopped after 300 goes on with PAIRS 1000 again; 700 is refused.
        if (read->pairs != pairs)
            return usageError("%s is a run of %d pairs, not %d", options.statePath.c_str(), read->pairs, pairs);
        state = *read;
    } else if (errno != ENOENT) {
        // errno still belongs to the failed stat, as no other call that could change it has come
        // between.
        return usageError("cannot read \"%s\": %s", options.statePath.c_str(), std::strerror(errno));
    }

    const std::string program = workerProgram("qev-tool");
    if (program.empty()) return 1;
    catchStopSignals();
    WorkerPool pool(program);
    GamePlayer player = pool.player();
    // The result is held back, so the constants reached so far are printed even when the run ends
    // early with a nonzero status.
    const int result = runSpsa(options, state, player);
    std::printf("after %d of %d pairs:\n", state.pairsPlayed, state.pairs);
    const StrongParameters tuned = state.rounded();
    // The tuned values and TunableConstants are read with the same index, so their order must
    // agree for each name to stand beside its own value.
    for (int i = 0; i < StrongParameterCount; ++i)
        std::printf("%s %d (shipped %d)\n", TunableConstants[i].name, tuned.values[i], TunableConstants[i].value);
    return result;
}

const ToolRegistration spsaRegistration{"spsa", SpsaUsage,
    "the strong search's constants tuned by self-play, several games at once, resumable", &runSpsaCommand};

}  // namespace

}  // namespace qev
