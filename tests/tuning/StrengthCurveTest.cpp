/*
 * Checks three pieces of the strength curve on small fixed inputs: which generations are picked,
 * how block means become integer weights, and how the results table is printed and parsed. The
 * table test feeds the printed text straight back to the reader, so the two formats must change
 * together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tuning/StrengthCurve.h"

namespace qev {
namespace {

TEST(StrengthCurve, ChoosesEveryBthGenerationAndTheLast) {
    struct Case {
        int blocks, every;
        std::vector<int> chosen;
    };
    const Case cases[] = {
        {4, 1, {0, 1, 2, 3}}, {11, 5, {0, 5, 10}}, {12, 5, {0, 5, 10, 11}}, {1, 3, {0}}, {0, 2, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(chosenGenerations(c.blocks, c.every), c.chosen) << c.blocks << " " << c.every;
}

TEST(StrengthCurve, PlaysTheBlocksMeansRoundedAndClamped) {
    StatisticsBlock block;
    for (std::uint32_t t = 0; t < TunableCount; ++t) block.means[t] = EvaluationParameters().tunableWeight(t);
    block.means[0] = -12.5;   // ties go down
    block.means[2] = 250.2;   // beyond the range
    block.means[34] = -49.6;
    const EvaluationParameters weights = blockWeights(block);
    EXPECT_EQ(weights.doubledPawn, -13);
    EXPECT_EQ(weights.passedPawnPerRank, 200);
    EXPECT_EQ(weights.kingAttacker, -50);
    // This mean was left at its default, so 25 shows that the other weights pass through
    // unchanged.
    EXPECT_EQ(weights.rookOpenFile, 25);
}

TEST(StrengthCurve, TableReadsBackItsCountsAndRefusesOtherLines) {
    const std::vector<StrengthPoint> points = {{0, 1, 17, 2}, {5, 9, 8, 3}, {10, 0, 0, 0}};
    const std::string table = strengthTable(points);
    EXPECT_EQ(table,
              "generation  games   wins losses  draws   score     Elo       95% interval\n"
              // Score 0.1; counts 2, 3, 18 of 23 (a win, a draw and a loss added) give the variance of a
              // game 1173 / 23^3 = 0.096408: 0.1 +- 0.136078, the low end below a score of 0.
              "         0     20      1     17      2   10.0%  -381.7     -inf to -204.0\n"
              // Counts 10, 4, 9 of 23: variance 2507 / 23^3 = 0.206050, 0.525 +- 1.96 x 0.101501: 0.3261 to 0.7239.
              "         5     20      9      8      3   52.5%   +17.4   -126.1 to +167.5\n"
              "        10      0      0      0      0       -       -                  -\n");
    std::string error;
    const std::vector<StrengthPoint> read = readStrengthTable(table, error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[1].generation, 5);
    EXPECT_EQ(read[1].wins, 9);
    EXPECT_EQ(read[1].losses, 8);
    EXPECT_EQ(read[1].draws, 3);
    // The second line claims 10 games where 1 + 2 + 3 make 6. In the third the sum does agree, -1
    // = 0 - 1 + 0, so only the sign can refuse it.
    for (const char* bad : {"x 1 2 3 4\n", "3 10 1 2 3\n", "1 -1 0 -1 0\n"}) {
        EXPECT_TRUE(readStrengthTable(bad, error).empty()) << bad;
        EXPECT_NE(error.find("line 1"), std::string::npos);
        // Emptied so that the next message must come from its own call.
        error.clear();
    }
}

}  // namespace
}  // namespace qev
