// Balanced opening lines as PGN, for the --openings of the tools that play games.
#include <climits>
#include <cstdio>
#include <string>

#include "search/Search.h"
#include "tools/Tool.h"
#include "tools/ToolArguments.h"
#include "tools/TunerOptions.h"
#include "tools/Workers.h"
#include "tuning/BalancedOpenings.h"
#include "tuning/Openings.h"
#include "tuning/ProgressLine.h"
#include "tuning/ToolFiles.h"

namespace qev {

namespace {

// A run short of lines after this many candidates a line gives up: its rules keep too few.
constexpr int CandidatesPerLine = 100;
constexpr std::int64_t ProgressMilliseconds = 1000;

// Searches for all the lines first and writes afterwards, so a run that falls short returns before
// any PGN is put out. Progress, the summary and errors go to standard error, which leaves standard
// output to the PGN text alone when no file is named.
int runOpenings(int argc, char** argv) {
    int count = 0;
    long long seed = 1;
    // The defaults are in place before the parse, and the options overwrite them; those of the
    // rules come from OpeningRules itself.
    int jobs = cores();
    OpeningRules rules;
    std::string output;
    ToolArguments arguments("openings", "Writes LINES balanced opening lines as PGN: random lines from the initial "
                            "position, each ply among the moves the strong search scores near the best, each kept when a "
                            "deeper strong search scores its last position near even and no line before reached it.");
    arguments.operand("LINES", "the lines wanted, 1 to 100000", count, 1, 100000);
    // The upper bound is the largest 32-bit value, so the cast to uint32_t in the call below keeps
    // every accepted seed unchanged.
    arguments.option("seed", "S", "the seed of the draws, 0 to 4294967295 (default 1)", seed, 0, UINT32_MAX);
    arguments.option("plies", "P", "plies a line, 1 to 40 (default 8)", rules.plies, 1, MaxRandomPlies);
    arguments.option("margin", "CP", "a line is kept when the check scores it at most CP centipawns from even, 0 to "
                     "1000 (default 50)", rules.margin, 0, 1000);
    arguments.option("depth", "D", "the check's depth, 1 to 64 (default 12)", rules.depth, 1, 64);
    arguments.option("choice", "CP", "each ply is drawn among the moves scored within CP centipawns of the best, 0 to "
                     "1000 (default 20)", rules.choiceMargin, 0, 1000);
    arguments.option("choice-depth", "D", "the depth every move of a ply is scored at, 1 to 64 (default 8)",
                     rules.choiceDepth, 1, 64);
    arguments.option("jobs", "J", "lines searched at once, 1 to 1024 (default: the number of cores); the lines are the "
                     "same for any number", jobs, 1, 1024);
    arguments.option("o", "PGN", "the file of the lines (default: standard output)", output);
    if (const auto status = arguments.parse(argc, argv)) return *status;
    // Without -o there is no file to check, and the lines go to standard output at the end.
    if (!output.empty()) {
        try {
            // Checked before the long search, as every tool checks the files it will write.
            checkWritable(output.c_str());
        } catch (const FileWriteError& error) {
            std::fprintf(stderr, "openings: %s\n", error.what());
            return FileWriteStatus;
        }
    }

    const std::int64_t since = nowMilliseconds();
    ProgressLine progress(true, "openings", count, 0, "lines");
    std::int64_t lastShown = since;
    // The operand's range keeps this product within an int: the largest count, 100000, gives
    // 10000000 candidates. Raising either bound needs a new look at this type.
    const int maxCandidates = count * CandidatesPerLine;
    const OpeningsRun run =
        balancedOpenings(count, rules, static_cast<std::uint32_t>(seed), jobs, maxCandidates, [&](int kept) {
            // Reports less than a second after the last one shown are dropped. The clock is read
            // again after the update, so the next gap starts once the line has been drawn.
            if (nowMilliseconds() - lastShown < ProgressMilliseconds) return;
            progress.update(kept, 0);
            lastShown = nowMilliseconds();
        });
    // Ends the progress line before the summary goes to the same stream.
    progress.finish(nullptr);
    const int kept = static_cast<int>(run.lines.size());
    std::fprintf(stderr, "openings: %d lines of %d candidates (%d outside the margin, %d reaching a line's position "
                 "again, %d ended) in %.1f s\n", kept, run.candidates, run.outsideMargin, run.repeated, run.ended,
                 secondsSince(since));
    // A short set counts as a failure, not a partial success: with 100 lines wanted and 99 kept,
    // nothing is written and the status is 1. The message names the two options that loosen the
    // rules.
    if (kept < count) {
        std::fprintf(stderr, "openings: %d of %d lines after %d candidates; a wider --margin or --choice keeps more; "
                     "nothing is written\n", kept, count, run.candidates);
        return 1;
    }
    // The check's depth is passed along with the lines, since it is the depth their last positions
    // were scored at.
    const std::string text = openingsPgn(run.lines, rules.depth);
    if (output.empty()) {
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    try {
        std::FILE* file = openChecked(output.c_str(), "w");
        std::fputs(text.c_str(), file);
        // What fputs returns is ignored, so a failed write has to surface when the file is closed.
        closeChecked(file, output.c_str());
    } catch (const FileWriteError& error) {
        std::fprintf(stderr, "openings: %s\n", error.what());
        return FileWriteStatus;
    }
    return 0;
}

// The usage text here is written by hand, apart from the option declarations in runOpenings; a
// changed option has to be changed in both places.
const ToolRegistration openingsRegistration{
    "openings",
    "openings LINES [--seed S] [--plies P] [--margin CP] [--depth D] [--choice CP] [--choice-depth D] [--jobs J] "
    "[-o PGN]",
    "balanced opening lines as PGN, chosen and checked by the strong search", &runOpenings};

}  // namespace

}  // namespace qev
