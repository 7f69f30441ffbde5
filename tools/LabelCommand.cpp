// A labelled position file judged again by a stronger UCI engine: each position's label becomes
// White's expected score by the engine's search to a fixed node count.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "search/Search.h"
#include "tools/Tool.h"
#include "tools/ToolArguments.h"
#include "tools/Workers.h"
#include "tuning/EngineLabels.h"
#include "tuning/LabelledPositions.h"
#include "tuning/ParallelTuning.h"
#include "tuning/ProgressLine.h"
#include "tuning/ToolFiles.h"

namespace qev {

namespace {

// The smallest gap between two updates of the progress line; the callback in runLabel drops
// reports that come sooner.
constexpr std::int64_t ProgressMilliseconds = 1000;

// The labels go to a file beside OUT that takes its name once it is whole, so an interrupted
// or failed run leaves OUT as it was.
bool writeLabels(const std::string& path, const std::vector<LabelledPosition>& positions) {
    // Adding a suffix keeps both names in one directory, so the rename below stays within one file
    // system and can replace an existing OUT in a single step.
    const std::string partial = path + ".part";
    try {
        std::FILE* out = openChecked(partial.c_str(), "w");
        for (const LabelledPosition& position : positions)
            std::fputs(labelledLine(position.fen, position.label).c_str(), out);
        // The loop ignores what fputs returns, so a failed write has to surface here, before the
        // rename can put a short file in OUT's place.
        closeChecked(out, partial.c_str());
    } catch (const FileWriteError& error) {
        std::fprintf(stderr, "label: %s\n", error.what());
        std::remove(partial.c_str());
        return false;
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        // The message comes before the removal because perror reads errno, which remove could
        // overwrite.
        std::perror(("label: cannot rename " + partial + " to " + path).c_str());
        std::remove(partial.c_str());
        return false;
    }
    return true;
}

// Works from cheap to costly: parse, read the input, check the outputs, run the engines, write.
// Each failure returns at once, so writeLabels is reached only when the run reports neither an
// error nor a stop.
int runLabel(int argc, char** argv) {
    std::string input, output;
    LabelOptions options;
    // Set before the options are declared, so the number of cores stands unless --jobs replaces it
    // during the parse.
    options.jobs = cores();
    bool wdl = false, cp = false;
    ToolArguments arguments("label", "Labels every position of a labelled position file with White's expected score "
                            "by a UCI engine's search to a fixed node count, and writes them in their order.");
    arguments.operand("FILE", "the labelled position file to judge", input);
    arguments.option("o", "OUT", "the labelled position file to write (required)", output);
    arguments.option("engine", "COMMAND",
                     "the UCI engine, a command line run by /bin/sh -c, e.g. \"build/qev --search strong\" (required)",
                     options.engine);
    arguments.option("nodes", "N", "nodes of each search, 1 to 1000000000 (default 5000)", options.nodes, 1,
                     1000000000);
    arguments.option("jobs", "J", "engines at once, 1 to 1024 (default: the number of cores)", options.jobs, 1, 1024);
    arguments.flag("wdl", "labels from the engine's win, draw and loss counts where it gives them (the default)", wdl);
    arguments.flag("cp", "labels from the engine's score alone, even where it gives win, draw and loss counts", cp);
    arguments.option("timeout", "S", "seconds an engine may take for an answer, 1 to 86400 (default 60)",
                     options.timeoutSeconds, 1, 86400);
    if (const auto status = arguments.parse(argc, argv)) return *status;
    if (output.empty()) return arguments.fail("-o OUT is missing");
    if (options.engine.empty()) return arguments.fail("--engine COMMAND is missing");
    if (wdl && cp) return arguments.fail("--wdl and --cp exclude each other");
    // --wdl just states the default: with neither flag or with --wdl this is true, and --cp alone
    // makes it false. Giving both was refused above.
    options.useWdl = !cp;
    options.source = input;

    std::vector<LabelledPosition> positions;
    std::string error;
    // The message is passed as an argument to "%s", so a percent sign in a file name is not read
    // as a format.
    if (!readLabelledFile(input, positions, error)) return usageError("%s", error.c_str());
    try {
        // Checked before the engines start, as every tool checks the files it will write.
        checkWritable(output.c_str());
        // Both names matter: the labels are first written to the .part file, and the rename then
        // needs OUT itself.
        checkWritable((output + ".part").c_str());
    } catch (const FileWriteError& failure) {
        std::fprintf(stderr, "label: %s\n", failure.what());
        return FileWriteStatus;
    }

    catchStopSignals();
    const std::int64_t start = nowMilliseconds();
    ProgressLine progress(true, "label", static_cast<int>(positions.size()), 0, "positions");
    std::int64_t lastShown = start;
    options.progress = [&](int done) {
        // With updates at least 1000 ms apart, a report 400 ms after the start is dropped, one at
        // 1100 ms is shown, and the next can appear from 2100 ms on. The lambda holds references
        // to progress and lastShown, which must outlive the labelPositions call.
        if (nowMilliseconds() - lastShown < ProgressMilliseconds) return;
        progress.update(done, 0);
        lastShown = nowMilliseconds();
    };
    const LabelRun run = labelPositions(positions, options);
    progress.finish(nullptr);
    if (!run.error.empty()) {
        std::fprintf(stderr, "label: %s; %s not written\n", run.error.c_str(), output.c_str());
        return 1;
    }
    if (run.stopped) {
        std::fprintf(stderr, "label: stopped by a signal; %s not written\n", output.c_str());
        // Follows the shell's convention of 128 plus the signal number: SIGINT, 2, gives 130.
        // SIGTERM stands in when no signal number was recorded, giving 143.
        return 128 + (stopSignal != 0 ? stopSignal : SIGTERM);
    }
    if (!writeLabels(output, positions)) return FileWriteStatus;
    // The time counts from just before the engines' run and includes writing the file, but not
    // reading the input.
    std::fprintf(stderr, "label: %zu positions of %s labelled by \"%s\" at %d nodes, %d from its win, draw and loss "
                 "counts; written to %s in %.1f s\n",
                 positions.size(), input.c_str(), options.engine.c_str(), options.nodes, run.fromWdl, output.c_str(),
                 static_cast<double>(nowMilliseconds() - start) / 1000.0);
    return 0;
}

// runLabel is not called by name in this file; its address is handed over here, with the command's
// name, usage line and summary.
const ToolRegistration labelRegistration{
    "label", "label FILE [-o OUT] [--engine COMMAND] [--nodes N] [--jobs J] [--wdl] [--cp] [--timeout S]",
    "a labelled position file's positions labelled by a UCI engine's search", &runLabel};

}  // namespace

}  // namespace qev
