#pragma once
// The strength curve of an evolution: for chosen generations of the statistics file, the
// rounded mean weights of the population played against the defaults.

#include <string>
#include <string_view>
#include <vector>

#include "eval/EvaluationParameters.h"
#include "tuning/EvolutionPlot.h"

namespace qev {

// Beside the statistics file, in the working directory.
inline constexpr const char* StrengthFileName = "progress.txt";

struct StrengthPoint {
    int generation = 0;  // the statistics file's block: 0 is the starting population
    int wins = 0, losses = 0, draws = 0;  // of the generation's weights against the defaults
};

// Every generation with every = 1, otherwise 0, every, 2 every, ... and always the last one.
std::vector<int> chosenGenerations(int blocks, int every);
// The weights a test plays for a block: its means, rounded and clamped.
EvaluationParameters blockWeights(const StatisticsBlock& block);

// A heading, then a line a point: generation, games, wins, losses, draws, score, Elo and its
// 95% interval.
std::string strengthTable(const std::vector<StrengthPoint>& points);
// The points of such a table; a line that is not one gives an error naming it, and no points.
std::vector<StrengthPoint> readStrengthTable(std::string_view text, std::string& error);

}  // namespace qev
