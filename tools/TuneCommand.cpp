// The position-based tuner: weights fitted to the results of finished games.
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "eval/WeightsFile.h"
#include "search/Search.h"
#include "tools/Tool.h"
#include "tools/ToolArguments.h"
#include "tools/TunerOptions.h"
#include "tools/Workers.h"
#include "tuning/LabelledPositions.h"
#include "tuning/MatchScore.h"
#include "tuning/Population.h"
#include "tuning/PositionTuner.h"
#include "tuning/ToolFiles.h"

namespace qev {

namespace {

// Of a type a signal handler may portably write, and volatile so that the polling loop reads it
// again each time. It is never reset, so one signal marks the run as interrupted up to its exit
// status.
volatile std::sig_atomic_t interrupted = 0;
// Does nothing but set the flag: printing or writing files is not allowed in a handler, so the fit
// notices the flag and the normal path finishes the work.
extern "C" void onInterrupt(int) { interrupted = 1; }

// An empty positionsPath or membersPath means the option was not given. The numbers here are
// repeated in the help texts of readTuneArguments and must agree with them.
struct TuneArguments {
    std::vector<std::string> games;
    std::string positionsPath;
    std::string weightsPath = "weights.txt";
    std::string membersPath;
    int jobs = 1;
    int step = 2;  // small steps, so the check positions see the fit go by
    int holdOut = 5;  // one game in five checks the fit; 0 for none
};

// Returns a status when the command must end, nothing when run is complete and usable.
std::optional<int> readTuneArguments(int argc, char** argv, TuneArguments& run) {
    run.jobs = cores();
    ToolArguments arguments("tune", "Fits the 35 positional weights to the results of finished games, from their "
                            "quiet positions, or to the labels of a labelled position file, or to both, and writes "
                            "the tuned set as a weights file.");
    arguments.optionalOperands("PGN", "game files with results: standard PGN, or the tools' own game files",
                               run.games);
    arguments.option("positions", "FILE",
                     "a labelled position file (from positions or label), instead of or beside PGN", run.positionsPath);
    arguments.option("o", "WEIGHTS", "the weights file, kept up to date as the fit improves (default: weights.txt)",
                     run.weightsPath);
    arguments.option("members", "FILE", "also a members file whose population is the tuned set, for test",
                     run.membersPath);
    arguments.option("jobs", "N", "threads for the error sums, 1 to 1024 (default: the number of cores)", run.jobs, 1,
                     1024);
    arguments.option("step", "S", "the largest step a weight takes, 1 to 64 (default 2)", run.step, 1, 64);
    addHoldOutOption(arguments,
                     "one game in H, and one labelled position in H, 2 to 1000, checks the fit; 0 for none (default 5)",
                     run.holdOut);
    if (const auto status = arguments.parse(argc, argv)) return status;
    // Each input is optional by itself, which the declarations can express, but one of the two is
    // needed, which they cannot. So it is checked here, after parse.
    if (run.games.empty() && run.positionsPath.empty()) return arguments.fail("PGN or --positions FILE is missing");
    return std::nullopt;
}

// The positions of a labelled file join the set; one in holdOut (the last of every holdOut, by
// line) checks the fit. Positions of one game resemble each other, but a file's lines need not
// come from games, so no game can be kept apart whole.
std::optional<int> addLabelledPositions(const std::string& path, int holdOut, PositionSet& set) {
    std::vector<LabelledPosition> labelled;
    std::string error;
    if (!readLabelledFile(path, labelled, error)) return usageError("%s", error.c_str());
    const std::vector<TuningPosition> positions = tuningPositions(labelled);
    std::size_t checked = 0;
    // The index counts positions of this file alone, so the choice does not depend on how many
    // positions the games have already put into the set.
    for (std::size_t i = 0; i < positions.size(); ++i) {
        // With holdOut 5 the indices 4, 9, 14 and so on go to the check: of 12 positions, 2 check
        // and 10 are fitted. Testing holdOut > 0 first keeps a 0 from reaching the remainder,
        // which would divide by zero.
        const bool forCheck =
            holdOut > 0 && i % static_cast<std::size_t>(holdOut) == static_cast<std::size_t>(holdOut - 1);
        (forCheck ? set.checkPositions : set.positions).push_back(positions[i]);
        // Counted here because set.checkPositions may already contain positions from the games, so
        // its size would not give this file's share.
        checked += forCheck;
    }
    std::fprintf(stderr, "tune: %zu labelled positions of %s, %zu to fit and %zu to check\n", positions.size(),
                 path.c_str(), positions.size() - checked, checked);
    return std::nullopt;
}

// Reports a failed write itself and returns false, so runTune can still print the result before it
// ends with FileWriteStatus.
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

// Loads the positions, fits K to the default weights, then tunes the weights with K fixed,
// rewriting the weights file at each improvement. An interruption after loading still goes through
// the final report and the optional members file.
int runTune(int argc, char** argv) {
    TuneArguments run;
    if (const auto status = readTuneArguments(argc, argv, run)) return *status;
    // Checked before the long load and fit, as every tool checks the files it will write.
    try {
        checkWritable(run.weightsPath.c_str());
        if (!run.membersPath.empty()) checkWritable(run.membersPath.c_str());
    } catch (const FileWriteError& error) {
        std::fprintf(stderr, "tune: %s\n", error.what());
        return FileWriteStatus;
    }

    const std::int64_t loadStart = nowMilliseconds();
    PositionSet set;
    // The games must come before the labelled positions: loadPositions' result replaces the whole
    // set, while addLabelledPositions appends to it. In the other order the labelled positions
    // would be lost.
    if (!run.games.empty()) {
        std::vector<PgnFile> files;
        for (const std::string& name : run.games) {
            std::string text, reason;
            if (!readWholeFile(name.c_str(), text, reason))
                return usageError("cannot read \"%s\": %s", name.c_str(), reason.c_str());
            files.push_back(readPgn(text));
        }
        set = loadPositions(files, run.holdOut);
        std::fprintf(stderr,
                     "tune: %d games read, %d with a result used, %d with an unreadable move; %zu quiet positions to "
                     "fit and %zu to check, of %lld after the opening; loaded in %.1f s\n",
                     set.games, set.gamesUsed, set.gamesUnreadable, set.positions.size(), set.checkPositions.size(),
                     set.positionsSeen, secondsSince(loadStart));
    }
    if (!run.positionsPath.empty()) {
        if (const auto status = addLabelledPositions(run.positionsPath, run.holdOut, set)) return *status;
    }
    // Only the positions to fit are required; an empty check side is allowed and handled through
    // checked below.
    if (set.positions.empty()) {
        std::fprintf(stderr, "qev-tool: no positions to tune on\n");
        return 1;
    }

    const PositionTuner tuner(set.positions, run.jobs);
    // Built even when nothing is held out. Each use below is guarded by checked, so an empty
    // checker is neither asked for an error nor passed to the fit.
    const PositionTuner checker(set.checkPositions, run.jobs);
    const bool checked = !set.checkPositions.empty();
    const EvaluationParameters defaults;
    std::int64_t start = nowMilliseconds();
    // Fitted once and then held constant, so the errors of the defaults, of each pass and of the
    // final set are on one scale and can be compared.
    const double k = tuner.fitK(defaults);
    const double defaultError = tuner.error(defaults, k);
    std::fprintf(stderr, "tune: K %.4f, error of the defaults %.6f, on the check positions %.6f (K fitted in %.1f s)\n",
                 k, defaultError, checked ? checker.error(defaults, k) : defaultError, secondsSince(start));

    std::string error;
    // The file starts with the defaults because the callback below writes only when a better set
    // turns up. Without this, a fit that improves nothing, or is stopped early, would leave no
    // result of this run in the file.
    if (!writeWeightsFile(run.weightsPath, defaults, error)) {
        std::fprintf(stderr, "qev-tool: %s\n", error.c_str());
        return FileWriteStatus;
    }
    // Installed only once there is a valid weights file to keep; this handler does not catch a
    // signal during the loading.
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    bool saved = true;
    start = nowMilliseconds();
    std::int64_t passStart = start;
    // The callbacks are, in order, for each better set, for each finished pass, and for asking
    // whether to stop. The last argument is null when nothing is held out. The set returned is
    // used in the same way after an interruption.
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
                         pass.number, pass.step, pass.changed, pass.error, pass.checkError, secondsSince(passStart),
                         secondsSince(start));
            // Restarted after each pass, while start stays put, which gives the two times in the
            // line above: this pass and the whole fit.
            passStart = nowMilliseconds();
        },
        [] { return interrupted != 0; }, checked ? &checker : nullptr);
    if (!saved) std::fprintf(stderr, "qev-tool: %s\n", error.c_str());
    for (const std::string& note : weightsAtBounds(tuned)) std::fprintf(stderr, "tune: warning: %s\n", note.c_str());
    // Written after an interrupted fit too. A failure only clears saved, so the summary and the
    // weights still reach the user.
    if (!run.membersPath.empty() && !saveMembers(run.membersPath, tuned)) saved = false;
    std::fprintf(stderr, "tune: %s; error %.6f (defaults %.6f), on the check positions %.6f (defaults %.6f); weights in %s\n",
                 interrupted != 0 ? "interrupted, the best set so far kept" : "done", tuner.error(tuned, k),
                 defaultError, checked ? checker.error(tuned, k) : 0.0, checked ? checker.error(defaults, k) : 0.0,
                 run.weightsPath.c_str());
    // The weights are all that goes to standard output; the progress and warnings go to standard
    // error, so the output can be redirected to a file.
    std::fputs(weightsText(tuned).c_str(), stdout);
    // A failed write outranks an interruption in the exit status, since the files then cannot be
    // relied on.
    if (!saved) return FileWriteStatus;
    // 130 is the shell's convention for an end by SIGINT, 128 + 2; it is returned after SIGTERM as
    // well.
    return interrupted != 0 ? 130 : 0;
}

// The synopsis must name --hold-out by hand, although the option itself is declared through
// addHoldOutOption.
const ToolRegistration tuneRegistration{
    "tune", "tune [PGN...] [--positions FILE] [-o WEIGHTS] [--members FILE] [--jobs N] [--step S] [--hold-out H]",
    "the designed weights fitted to game results or labelled positions",
    &runTune};

}  // namespace

}  // namespace qev
