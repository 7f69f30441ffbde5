#pragma once

#include <cstdint>

namespace qev {

inline constexpr int WeightCount = 41;
inline constexpr int TunableCount = 35;  // weights 6..40; tuning index = weight number - 6

// The bounds of a tunable weight; their signs keep penalties penalties.
struct WeightRange {
    int low;
    int high;
};

// The 41 evaluation weights, in points (a pawn is 100). Penalties are negative and added.
class EvaluationParameters {
public:
    virtual ~EvaluationParameters() = default;

    int pawnValue = 100;
    int knightValue = 330;
    int bishopValue = 350;
    int rookValue = 520;
    int queenValue = 1200;
    int kingValue = 0;
    int doubledPawn = -10;
    int backwardPawn = -8;
    int passedPawnPerRank = 40;
    int passedPawnFreePath = 20;
    int rookHalfOpenFile = 20;
    int rookOpenFile = 25;
    int rookOnSeventh = 40;
    int bishopLineOnMajor = 5;
    int rookLineOnRoyal = 5;
    int knightNearEnemyEarly = 1;
    int knightNearEnemy = 2;
    int knightOutpost = 5;
    int knightKingDistance = -1;
    int bishopEndgame = 10;
    int bishopKingZone = 5;
    int enPriseMiddlegame = -5;
    int enPriseEndgame = -20;
    int pinnedMiddlegame = -5;
    int pinnedEndgame = -20;
    int isolatedPawnFileA = -12;
    int isolatedPawnFileB = -14;
    int isolatedPawnFileC = -16;
    int isolatedPawnFileD = -20;
    int isolatedPawnFileE = -20;
    int isolatedPawnFileF = -16;
    int isolatedPawnFileG = -14;
    int isolatedPawnFileH = -12;
    int shieldPawnAdvancedOne = -10;
    int shieldPawnAdvancedFar = -20;
    int shieldPawnMissing = -25;
    int stormFileOpen = -15;
    int stormPawnNear = -10;
    int stormPawnFar = -5;
    int kingOpenFile = -10;
    int kingAttacker = -50;

    // Weight number 0..40: the material 0..5, then the tunable weights in their table's order;
    // 0 for any other number.
    int weight(int number) const;
    // Tuning index 0..34 reads weight index + 6; any other index gives 0.
    int tunableWeight(std::uint32_t index) const;
    // Rounds (ties down), clamps to the index's range and stores; other indices do nothing.
    void setTunableWeight(std::uint32_t index, double value);
    // The range that setTunableWeight clamps the index to; {0, 0} for any other index.
    static WeightRange tunableRange(std::uint32_t index);
};

// A tunable weight: its name (the field's, as the weights files and the pictures give it), its
// field and the range its clamp keeps it in.
struct TunableWeight {
    const char* name;
    int EvaluationParameters::*field;
    WeightRange range;
};
// The one table of the tunable weights, by tuning index: the members files, the worker
// commands and the statistics file list the weights in its order, so never reorder it.
extern const TunableWeight TunableWeights[TunableCount];

}  // namespace qev
