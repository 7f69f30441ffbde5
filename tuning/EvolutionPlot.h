#pragma once
// A picture of the evolution: the statistics file's blocks as one self-contained SVG, a
// small panel per tunable weight and one for the total deviation.

#include <string>
#include <string_view>
#include <vector>

#include "eval/EvaluationParameters.h"

namespace qev {

// The tunable weights by tuning index, named as the evaluation names its fields.
struct TunableName {
    const char* name;
    int EvaluationParameters::*field;
};
extern const TunableName TunableNames[TunableCount];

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

// The SVG document; title names the picture (the file it was read from).
std::string plotEvolution(const std::vector<StatisticsBlock>& blocks, const std::string& title);

}  // namespace qev
