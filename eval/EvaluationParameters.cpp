#include "eval/EvaluationParameters.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace qev {

namespace {

using P = EvaluationParameters;

// Weight number -> field; the order is the order of the members files, so never reorder.
constexpr int P::*Weights[WeightCount] = {
    &P::pawnValue,          &P::knightValue,          &P::bishopValue,       &P::rookValue,
    &P::queenValue,         &P::kingValue,            &P::doubledPawn,       &P::backwardPawn,
    &P::passedPawnPerRank,  &P::passedPawnFreePath,   &P::rookHalfOpenFile,  &P::rookOpenFile,
    &P::rookOnSeventh,      &P::bishopLineOnMajor,    &P::rookLineOnRoyal,   &P::knightNearEnemyEarly,
    &P::knightNearEnemy,    &P::knightOutpost,        &P::knightKingDistance, &P::bishopEndgame,
    &P::bishopKingZone,     &P::enPriseMiddlegame,    &P::enPriseEndgame,    &P::pinnedMiddlegame,
    &P::pinnedEndgame,      &P::isolatedPawnFileA,    &P::isolatedPawnFileB, &P::isolatedPawnFileC,
    &P::isolatedPawnFileD,  &P::isolatedPawnFileE,    &P::isolatedPawnFileF, &P::isolatedPawnFileG,
    &P::isolatedPawnFileH,  &P::shieldPawnAdvancedOne, &P::shieldPawnAdvancedFar, &P::shieldPawnMissing,
    &P::stormFileOpen,      &P::stormPawnNear,        &P::stormPawnFar,      &P::kingOpenFile,
    &P::kingAttacker,
};

constexpr WeightRange Penalty{-100, 0}, Bonus{0, 100}, PassedBonus{0, 200};

// The clamp of each tuning index fixes its sign: penalties never turn into bonuses.
constexpr WeightRange TunableRanges[TunableCount] = {
    Penalty,     Penalty,     PassedBonus, PassedBonus, Bonus,   Bonus,   Bonus,   Bonus,   Bonus,
    Bonus,       Bonus,       Bonus,       Penalty,     Bonus,   Bonus,   Penalty, Penalty, Penalty,
    Penalty,     Penalty,     Penalty,     Penalty,     Penalty, Penalty, Penalty, Penalty, Penalty,
    Penalty,     Penalty,     Penalty,     Penalty,     Penalty, Penalty, Penalty, Penalty,
};

constexpr int FirstTunable = WeightCount - TunableCount;

// Ties go downwards (40.5 -> 40, -2.5 -> -3), so a stored set never drifts upwards.
double roundTiesDown(double value) {
    const double low = std::floor(value);
    return value - low <= 0.5 ? low : std::ceil(value);
}

// Saturates instead of converting out of range, which would be undefined.
int toInt32(double value) {
    constexpr double Lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double Highest = std::numeric_limits<std::int32_t>::max();
    if (value <= Lowest) return std::numeric_limits<std::int32_t>::min();
    if (value >= Highest) return std::numeric_limits<std::int32_t>::max();
    return static_cast<int>(value);
}

}  // namespace

const TunableName TunableNames[TunableCount] = {
    {"doubledPawn", &P::doubledPawn},
    {"backwardPawn", &P::backwardPawn},
    {"passedPawnPerRank", &P::passedPawnPerRank},
    {"passedPawnFreePath", &P::passedPawnFreePath},
    {"rookHalfOpenFile", &P::rookHalfOpenFile},
    {"rookOpenFile", &P::rookOpenFile},
    {"rookOnSeventh", &P::rookOnSeventh},
    {"bishopLineOnMajor", &P::bishopLineOnMajor},
    {"rookLineOnRoyal", &P::rookLineOnRoyal},
    {"knightNearEnemyEarly", &P::knightNearEnemyEarly},
    {"knightNearEnemy", &P::knightNearEnemy},
    {"knightOutpost", &P::knightOutpost},
    {"knightKingDistance", &P::knightKingDistance},
    {"bishopEndgame", &P::bishopEndgame},
    {"bishopKingZone", &P::bishopKingZone},
    {"enPriseMiddlegame", &P::enPriseMiddlegame},
    {"enPriseEndgame", &P::enPriseEndgame},
    {"pinnedMiddlegame", &P::pinnedMiddlegame},
    {"pinnedEndgame", &P::pinnedEndgame},
    {"isolatedPawnFileA", &P::isolatedPawnFileA},
    {"isolatedPawnFileB", &P::isolatedPawnFileB},
    {"isolatedPawnFileC", &P::isolatedPawnFileC},
    {"isolatedPawnFileD", &P::isolatedPawnFileD},
    {"isolatedPawnFileE", &P::isolatedPawnFileE},
    {"isolatedPawnFileF", &P::isolatedPawnFileF},
    {"isolatedPawnFileG", &P::isolatedPawnFileG},
    {"isolatedPawnFileH", &P::isolatedPawnFileH},
    {"shieldPawnAdvancedOne", &P::shieldPawnAdvancedOne},
    {"shieldPawnAdvancedFar", &P::shieldPawnAdvancedFar},
    {"shieldPawnMissing", &P::shieldPawnMissing},
    {"stormFileOpen", &P::stormFileOpen},
    {"stormPawnNear", &P::stormPawnNear},
    {"stormPawnFar", &P::stormPawnFar},
    {"kingOpenFile", &P::kingOpenFile},
    {"kingAttacker", &P::kingAttacker},
};

int EvaluationParameters::weight(int number) const {
    if (number < 0 || number >= WeightCount) return 0;
    return this->*Weights[number];
}

int EvaluationParameters::tunableWeight(std::uint32_t index) const {
    if (index >= static_cast<std::uint32_t>(TunableCount)) return 0;
    return this->*Weights[index + FirstTunable];
}

void EvaluationParameters::setTunableWeight(std::uint32_t index, double value) {
    if (index >= static_cast<std::uint32_t>(TunableCount) || std::isnan(value)) return;
    const int rounded = toInt32(roundTiesDown(value));
    const WeightRange range = TunableRanges[index];
    this->*Weights[index + FirstTunable] = rounded < range.low ? range.low : rounded > range.high ? range.high : rounded;
}

WeightRange EvaluationParameters::tunableRange(std::uint32_t index) {
    if (index >= static_cast<std::uint32_t>(TunableCount)) return {0, 0};
    return TunableRanges[index];
}

}  // namespace qev
