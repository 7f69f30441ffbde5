// A picture of the evolution from its statistics file, as one SVG file.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tools/Tool.h"
#include "tools/ToolArguments.h"
#include "tuning/EvolutionPlot.h"
#include "tuning/MatchScore.h"
#include "tuning/Population.h"
#include "tuning/StrengthCurve.h"

namespace qev {

// Stands outside the unnamed namespace, so other files can link to it. Warnings are printed but do
// not stop the command; an unreadable file or one that yields no block does.
std::optional<int> readStatisticsFile(const std::string& path, std::vector<StatisticsBlock>& blocks) {
    std::string text, reason;
    if (!readWholeFile(path.c_str(), text, reason)) return usageError("cannot read \"%s\": %s", path.c_str(), reason.c_str());
    std::vector<std::string> warnings;
    blocks = readStatistics(text, warnings);
    for (const std::string& warning : warnings) std::fprintf(stderr, "qev-tool: %s: %s\n", path.c_str(), warning.c_str());
    if (blocks.empty()) return usageError("%s holds no complete block", path.c_str());
    return std::nullopt;
}

namespace {

int runPlot(int argc, char** argv) {
    std::optional<std::string> statistics;
    std::string output = "evolution.svg";
    ToolArguments arguments("plot", "Draws the evolution's statistics file as one SVG picture.");
    arguments.optionalOperand("STATISTICS", "the statistics file (default: average_and_desviation.txt)", statistics);
    arguments.option("o", "SVG", "the picture's file (default: evolution.svg)", output);
    if (const auto status = arguments.parse(argc, argv)) return *status;
    // The default name has no directory, so both it and the curve file are then looked for in the
    // working directory.
    const std::string input = statistics.value_or(AverageFileName);
    std::vector<StatisticsBlock> blocks;
    if (const auto status = readStatisticsFile(input, blocks)) return *status;
    std::string reason;
    // The strength curve that "qev-tool progress" wrote beside the statistics file, when it is there.
    const std::size_t slash = input.rfind('/');
    // Keeps the slash: "runs/a.txt" has it at index 4, so the first 5 characters, "runs/", go
    // before the curve's file name.
    const std::string curveFile = (slash == std::string::npos ? "" : input.substr(0, slash + 1)) + StrengthFileName;
    std::vector<CurvePoint> curve;
    // A curve file that cannot be read is no error, and the picture is drawn without it; one that
    // is read but malformed ends the command below.
    if (std::string curveText; readWholeFile(curveFile.c_str(), curveText, reason)) {
        std::string error;
        const std::vector<StrengthPoint> points = readStrengthTable(curveText, error);
        if (!error.empty()) return usageError("%s: %s", curveFile.c_str(), error.c_str());
        for (const StrengthPoint& point : points) {
            const EloEstimate elo = estimateElo(point.wins, point.losses, point.draws);
            // A generation without games has no result to estimate a strength from, so it gets no
            // point on the curve.
            if (point.wins + point.losses + point.draws == 0) continue;
            curve.push_back({point.generation, point.wins + point.losses + point.draws, elo.elo, elo.low, elo.high});
        }
    }
    const std::string svg = plotEvolution(blocks, input, curve);
    std::FILE* file = std::fopen(output.c_str(), "w");
    // The tests run from left to right, so nothing is written to a null file. The result of fclose
    // counts too, because buffered bytes may reach the disk, and fail, only then.
    if (file == nullptr || std::fwrite(svg.data(), 1, svg.size(), file) != svg.size() || std::fclose(file) != 0) {
        std::fprintf(stderr, "qev-tool: cannot write \"%s\"\n", output.c_str());
        return 1;
    }
    // The joined string is a temporary that lives until the end of this whole statement, so its
    // c_str stays valid while printf reads it.
    std::printf("%s: %zu %s%s\n", output.c_str(), blocks.size(), blocks.size() == 1 ? "block" : "blocks",
                curve.empty() ? "" : (", the strength curve of " + curveFile).c_str());
    return 0;
}

// Both arguments are optional, so a bare "plot" reads the default statistics file and writes
// evolution.svg.
const ToolRegistration plotRegistration{"plot", "plot [STATISTICS] [-o SVG]",
    "the evolution's statistics as an SVG picture", &runPlot};

}  // namespace

}  // namespace qev
