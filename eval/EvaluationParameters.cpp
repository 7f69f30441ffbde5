/*
 * Makes the evaluation weights reachable by number as well as by field name. Two constant tables
 * of member pointers do the mapping, one for the material and one for the tunable weights, while
 * the values themselves stay in each object. Reads by weight number choose between the tables;
 * reads and writes by tuning index use only the second. A write is rounded, saturated to 32 bits
 * and then clamped to the range in its table entry.
 */
#include "eval/EvaluationParameters.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace qev {

namespace {

using P = EvaluationParameters;

// Weight numbers 0..5, the material; the tunable weights follow as numbers 6..40.
constexpr int P::*MaterialWeights[WeightCount - TunableCount] = {
    &P::pawnValue, &P::knightValue, &P::bishopValue, &P::rookValue, &P::queenValue, &P::kingValue,
};

// 41 - 35 = 6, so weight number 6 is entry 0 of TunableWeights and number 40 is entry 34.
constexpr int FirstTunable = WeightCount - TunableCount;

// Both bounds are inclusive, so tuning can bring a weight to 0 and switch its term off.
constexpr WeightRange Penalty{-100, 0}, Bonus{0, 100}, PassedBonus{0, 200};

// Ties go downwards (40.5 -> 40, -2.5 -> -3), so a stored set never drifts upwards.
double roundTiesDown(double value) {
    const double low = std::floor(value);
    // For -2.4 the floor is -3 and the difference 0.6, so the result is -2. An infinity gives a
    // NaN difference, fails the test and passes through ceil unchanged, to be saturated by
    // toInt32.
    return value - low <= 0.5 ? low : std::ceil(value);
}

// Saturates instead of converting out of range, which would be undefined.
int toInt32(double value) {
    constexpr double Lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double Highest = std::numeric_limits<std::int32_t>::max();
    // NaN would fail both comparisons and reach the cast, so the caller has to filter it out
    // first.
    if (value <= Lowest) return std::numeric_limits<std::int32_t>::min();
    if (value >= Highest) return std::numeric_limits<std::int32_t>::max();
    return static_cast<int>(value);
}

}  // namespace

// Each range fixes its weight's sign: a penalty never turns into a bonus.
const TunableWeight TunableWeights[TunableCount] = {
    {"doubledPawn", &P::doubledPawn, Penalty},
    {"backwardPawn", &P::backwardPawn, Penalty},
    {"passedPawnPerRank", &P::passedPawnPerRank, PassedBonus},
    {"passedPawnFreePath", &P::passedPawnFreePath, PassedBonus},
    {"rookHalfOpenFile", &P::rookHalfOpenFile, Bonus},
    {"rookOpenFile", &P::rookOpenFile, Bonus},
    {"rookOnSeventh", &P::rookOnSeventh, Bonus},
    {"bishopLineOnMajor", &P::bishopLineOnMajor, Bonus},
    {"rookLineOnRoyal", &P::rookLineOnRoyal, Bonus},
    {"knightNearEnemyEarly", &P::knightNearEnemyEarly, Bonus},
    {"knightNearEnemy", &P::knightNearEnemy, Bonus},
    {"knightOutpost", &P::knightOutpost, Bonus},
    {"knightKingDistance", &P::knightKingDistance, Penalty},
    {"bishopEndgame", &P::bishopEndgame, Bonus},
    {"bishopKingZone", &P::bishopKingZone, Bonus},
    {"enPriseMiddlegame", &P::enPriseMiddlegame, Penalty},
    {"enPriseEndgame", &P::enPriseEndgame, Penalty},
    {"pinnedMiddlegame", &P::pinnedMiddlegame, Penalty},
    {"pinnedEndgame", &P::pinnedEndgame, Penalty},
    {"isolatedPawnFileA", &P::isolatedPawnFileA, Penalty},
    {"isolatedPawnFileB", &P::isolatedPawnFileB, Penalty},
    {"isolatedPawnFileC", &P::isolatedPawnFileC, Penalty},
    {"isolatedPawnFileD", &P::isolatedPawnFileD, Penalty},
    {"isolatedPawnFileE", &P::isolatedPawnFileE, Penalty},
    {"isolatedPawnFileF", &P::isolatedPawnFileF, Penalty},
    {"isolatedPawnFileG", &P::isolatedPawnFileG, Penalty},
    {"isolatedPawnFileH", &P::isolatedPawnFileH, Penalty},
    {"shieldPawnAdvancedOne", &P::shieldPawnAdvancedOne, Penalty},
    {"shieldPawnAdvancedFar", &P::shieldPawnAdvancedFar, Penalty},
    {"shieldPawnMissing", &P::shieldPawnMissing, Penalty},
    {"stormFileOpen", &P::stormFileOpen, Penalty},
    {"stormPawnNear", &P::stormPawnNear, Penalty},
    {"stormPawnFar", &P::stormPawnFar, Penalty},
    {"kingOpenFile", &P::kingOpenFile, Penalty},
    {"kingAttacker", &P::kingAttacker, Penalty},
};

int EvaluationParameters::weight(int number) const {
    if (number < 0 || number >= WeightCount) return 0;
    return number < FirstTunable ? this->*MaterialWeights[number] : this->*TunableWeights[number - FirstTunable].field;
}

int EvaluationParameters::tunableWeight(std::uint32_t index) const {
    // A negative argument arrives as a huge unsigned value (-1 as 4294967295), so this one
    // comparison covers both ends.
    if (index >= static_cast<std::uint32_t>(TunableCount)) return 0;
    return this->*TunableWeights[index].field;
}

void EvaluationParameters::setTunableWeight(std::uint32_t index, double value) {
    // An ignored write leaves the previous weight in place.
    if (index >= static_cast<std::uint32_t>(TunableCount) || std::isnan(value)) return;
    const int rounded = toInt32(roundTiesDown(value));
    const WeightRange range = TunableWeights[index].range;
    // For doubledPawn, 3.7 rounds to 4 and is stored as 0, while -250 is stored as -100.
    this->*TunableWeights[index].field = rounded < range.low ? range.low : rounded > range.high ? range.high : rounded;
}

WeightRange EvaluationParameters::tunableRange(std::uint32_t index) {
    // No table entry has the range {0, 0}, so a caller can tell a bad index by it.
    if (index >= static_cast<std::uint32_t>(TunableCount)) return {0, 0};
    return TunableWeights[index].range;
}

}  // namespace qev
