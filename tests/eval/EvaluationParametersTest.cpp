/*
 * Checks how the weights are numbered and what a write through setTunableWeight stores. Numbers 0
 * to 5 are material and can only be read here, while tuning index i stands for number i + 6, so
 * the two numberings must shift together. A write is rounded, then clamped to the range of its
 * index, and a bad index or NaN changes nothing. The tests share no weights, so they can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "board/Random.h"
#include "eval/EvaluationParameters.h"

namespace qev {
namespace {

TEST(EvaluationParameters, WeightNumbersFollowTheTableOrder) {
    const EvaluationParameters w;
    struct Entry { int number; int value; };
    // Spot checks at block edges: an entry inserted or swapped in the table shifts the later
    // numbers and shows up here. Number 25, for instance, is tuning index 19.
    const Entry entries[] = {{0, w.pawnValue},          {4, w.queenValue},     {5, w.kingValue},
                             {6, w.doubledPawn},        {18, w.knightKingDistance}, {25, w.isolatedPawnFileA},
                             {32, w.isolatedPawnFileH}, {33, w.shieldPawnAdvancedOne}, {40, w.kingAttacker}};
    for (const auto& e : entries) EXPECT_EQ(w.weight(e.number), e.value) << e.number;
    EXPECT_EQ(w.weight(-1), 0);
    EXPECT_EQ(w.weight(WeightCount), 0);
    for (std::uint32_t index = 0; index < TunableCount; ++index)
        EXPECT_EQ(w.tunableWeight(index), w.weight(static_cast<int>(index) + 6)) << index;
}

TEST(EvaluationParameters, TunableIndexBounds) {
    EvaluationParameters w;
    EXPECT_EQ(w.tunableWeight(0), -10);
    EXPECT_EQ(w.tunableWeight(19), -12);
    EXPECT_EQ(w.tunableWeight(34), -50);
    EXPECT_EQ(w.tunableWeight(35), 0);
    // The largest 32-bit index: adding 6 before the bounds check would wrap to 5, a material
    // number.
    EXPECT_EQ(w.tunableWeight(4294967295u), 0);

    w.setTunableWeight(35, 7.0);
    w.setTunableWeight(4294967295u, 7.0);
    const EvaluationParameters defaults;
    // Compares every weight, since a stray write could land on a different one than the index
    // suggests.
    for (int number = 0; number < WeightCount; ++number) EXPECT_EQ(w.weight(number), defaults.weight(number)) << number;
}

TEST(EvaluationParameters, TunableRangesByIndex) {
    // Written out apart from the code: penalties 0, 1, 12 and 15..34, the passed pawn's two
    // bonuses up to 200, every other bonus up to 100.
    for (std::uint32_t t = 0; t < TunableCount; ++t) {
        SCOPED_TRACE(t);
        const bool penalty = t <= 1 || t == 12 || t >= 15;
        const WeightRange range = EvaluationParameters::tunableRange(t);
        EXPECT_EQ(range.low, penalty ? -100 : 0);
        // Indices 0 and 1 are already taken as penalties, so t <= 3 picks just 2 and 3.
        EXPECT_EQ(range.high, penalty ? 0 : t <= 3 ? 200 : 100);
        EvaluationParameters w;
        w.setTunableWeight(t, -1e6);
        EXPECT_EQ(w.tunableWeight(t), range.low);
        w.setTunableWeight(t, 1e6);
        EXPECT_EQ(w.tunableWeight(t), range.high);
    }
    EXPECT_EQ(EvaluationParameters::tunableRange(TunableCount).high, 0);
}

TEST(EvaluationParameters, RoundsTiesDownThenClamps) {
    struct Case { std::uint32_t index; double value; int stored; };
    constexpr double Infinity = std::numeric_limits<double>::infinity();
    // Ties go towards minus infinity, not towards zero: 40.5 gives 40 and -2.5 gives -3. The huge
    // values need clamping before the conversion to int; 4294967296.0 cut to 32 bits would be 0
    // instead of 100.
    const Case cases[] = {
        {2, 250.7, 200},   {0, 5.0, 0},        {34, -180.2, -100}, {2, 40.5, 40},        {2, 40.500001, 41},
        {12, -0.5, -1},    {12, -0.4, 0},      {0, -2.5, -3},      {2, 39.49, 39},       {3, 1e12, 200},
        {15, -1e300, -100}, {4, Infinity, 100}, {5, -Infinity, 0},  {13, 4294967296.0, 100},
    };
    for (const auto& c : cases) {
        EvaluationParameters w;
        w.setTunableWeight(c.index, c.value);
        EXPECT_EQ(w.tunableWeight(c.index), c.stored) << c.index << " " << c.value;
    }
}

TEST(EvaluationParameters, NotANumberLeavesTheWeightUnchanged) {
    EvaluationParameters w;
    // NaN fails every comparison, so a clamp alone need not catch it, and converting it to int is
    // undefined.
    w.setTunableWeight(8, std::nan(""));
    EXPECT_EQ(w.rookLineOnRoyal, 5);
}

TEST(EvaluationParameters, EveryIndexClampsToItsSign) {
    // Lower and upper bound per tuning index: penalties stay at or below 0, bonuses at or above.
    struct Range { int low, high; };
    const Range ranges[TunableCount] = {
        {-100, 0}, {-100, 0}, {0, 200}, {0, 200}, {0, 100},  {0, 100},  {0, 100},  {0, 100},  {0, 100},
        {0, 100},  {0, 100},  {0, 100}, {-100, 0}, {0, 100}, {0, 100},  {-100, 0}, {-100, 0}, {-100, 0},
        {-100, 0}, {-100, 0}, {-100, 0}, {-100, 0}, {-100, 0}, {-100, 0}, {-100, 0}, {-100, 0}, {-100, 0},
        {-100, 0}, {-100, 0}, {-100, 0}, {-100, 0}, {-100, 0}, {-100, 0}, {-100, 0}, {-100, 0},
    };
    EvaluationParameters w;
    for (std::uint32_t index = 0; index < TunableCount; ++index) {
        // Overshooting with the wrong sign must stop at 0: 1000 on a penalty stores 0, as does
        // -1000 on a bonus.
        w.setTunableWeight(index, 1000.0);
        EXPECT_EQ(w.tunableWeight(index), ranges[index].high) << index;
        w.setTunableWeight(index, -1000.0);
        EXPECT_EQ(w.tunableWeight(index), ranges[index].low) << index;
    }
}

TEST(EvaluationParameters, MaterialNeverChanges) {
    seedRandom(7);
    EvaluationParameters w;
    for (int i = 0; i < 5000; ++i) {
        // Draws 0 to 39, so 35 to 39 exercise the ignored writes among valid ones.
        const auto index = static_cast<std::uint32_t>(nextRandom() % 40);  // also past the last index
        w.setTunableWeight(index, (nextRandom() - 16384) / 10.0);
    }
    const EvaluationParameters defaults;
    for (int number = 0; number < 6; ++number) EXPECT_EQ(w.weight(number), defaults.weight(number)) << number;
}

}  // namespace
}  // namespace qev
