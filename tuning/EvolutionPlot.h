#pragma once
// A picture of the evolution: the statistics file's blocks as one self-contained SVG, a
// small panel per tunable weight and one for the total deviation.

#include <string>
#include <string_view>
#include <vector>

#include "eval/EvaluationParameters.h"

namespace qev {

// One block of the statistics file: the state of the population after a generation.
struct StatisticsBlock {
    int defaults[TunableCount] = {};
    double means[TunableCount] = {};
    double deviations[TunableCount] = {};
    double totalDeviation = 0;
};

// The complete blocks of the file, in order; a block cut off at the end is left out. A block
// broken by a line that fits no block is left out too, with a warning naming that line.
std::vector<StatisticsBlock> readStatistics(std::string_view text, std::vector<std::string>& warnings);

// A point of the strength curve: a generation's mean weights against the defaults.
struct CurvePoint {
    int generation;
    int games;
    double elo, low, high;  // the difference and its 95% interval; infinite for a clean sweep
};

// The SVG document; title names the picture (the file it was read from). A strength curve
// adds a panel of Elo against generation, with its interval as a band.
std::string plotEvolution(const std::vector<StatisticsBlock>& blocks, const std::string& title,
                          const std::vector<CurvePoint>& curve = {});

}  // namespace qev
