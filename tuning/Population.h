#pragma once
// The 50 weight sets the tuning tools work on, their statistics and their files.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "eval/EvaluationParameters.h"

namespace qev {

inline constexpr int PopulationSize = 50;
using Population = std::array<EvaluationParameters, PopulationSize>;

// Both files live in the working directory.
inline constexpr const char* MembersFileName = "members.txt";
inline constexpr const char* MembersTemporaryFileName = "members.txt.new";
inline constexpr const char* AverageFileName = "average_and_desviation.txt";

double populationMean(const Population& members, std::uint32_t t);
// Sample deviation (divisor 49) around populationMean.
double populationDeviation(const Population& members, std::uint32_t t);

// The set of the mean weights of the members file, each rounded and clamped as any set is; a
// missing or short file leaves defaults in the sets not read.
EvaluationParameters membersAverage();

// Fills the sets from the members file and returns its header, or -1 when the file
// is missing or ends before 50 complete members (values read so far are kept).
int readMembers(Population& members);
// Replaces the members file as a whole: a failed write leaves the old file in place and
// throws FileWriteError.
void writeMembers(int header, const Population& members);
// The same for a members file of another name.
void writeMembersFile(const std::string& path, int header, const Population& members);
// Appends one block of means and deviations to the statistics file, in one write, after
// cutting off the first lines of a block that a killed run left; throws FileWriteError.
void writeAverageAndDeviation(const Population& members);

}  // namespace qev
