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

// The complete blocks of the file, in order; a block cut off at the end is left out. A line
// that fits no block gives an error naming it, and no blocks.
std::vector<StatisticsBlock> readStatistics(std::string_view text, std::string& error);

// The SVG document; title names the picture (the file it was read from).
std::string plotEvolution(const std::vector<StatisticsBlock>& blocks, const std::string& title);

}  // namespace qev
