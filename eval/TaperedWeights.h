#pragma once
// The strong profile's weights: each of the 41 weights twice, a middlegame and an endgame
// value, blended by the pieces left on the board. With both halves equal the blend is the
// one value, so the designed weights in both halves evaluate exactly as the designed set.

#include <cstdint>

#include "eval/EvaluationParameters.h"

namespace qev {

// The phase runs from 0 (kings and pawns) to FullPhase (every piece on, or more): knights and
// bishops count 1, rooks 2, queens 4.
inline constexpr int FullPhase = 24;
inline constexpr int PhaseWeight[6] = {0, 1, 1, 2, 4, 0};

// A weight of the phase: its middlegame value at FullPhase, its endgame value at 0, and in
// between in proportion, rounded to the nearest point (halves upwards), so equal halves give
// that value and the rounding leans neither way.
constexpr int blendPhase(int middlegame, int endgame, int phase) {
    const int twice = 2 * (middlegame * phase + endgame * (FullPhase - phase)) + FullPhase;
    const int denominator = 2 * FullPhase;
    return twice >= 0 ? twice / denominator : -((-twice + denominator - 1) / denominator);
}

// Tapered weight numbers: weight number n (0..40, as EvaluationParameters numbers them) has
// its middlegame value at 2n and its endgame value at 2n + 1.
inline constexpr int TaperedCount = 2 * WeightCount;

struct TaperedWeights {
    EvaluationParameters middlegame;
    EvaluationParameters endgame;

    // The designed set in both halves: the strong profile's evaluation before any tuning.
    static TaperedWeights untapered(const EvaluationParameters& weights) { return {weights, weights}; }

    int value(int number) const;
    // Every weight blended for the phase.
    EvaluationParameters blended(int phase) const;
    // Rounds (ties down), clamps to the number's range and stores; other numbers do nothing.
    void setValue(int number, double value);
    // Stores the value as it is, range or not: for the tuner's probes of single terms.
    void setValueUnclamped(int number, int value);
    // The range a tapered weight is clamped to: the same for both halves of a weight, and
    // {v, v} for a weight that is not fitted (the king's value).
    static WeightRange range(int number);
    // "pawnValue", "doubledPawn", ...: the weight's field name, for both of its halves.
    static const char* name(int number);

    friend bool operator==(const TaperedWeights& a, const TaperedWeights& b);
};

// The strong profile's built-in set, as the repository's weights file gives it.
const TaperedWeights& builtInTaperedWeights();

}  // namespace qev
