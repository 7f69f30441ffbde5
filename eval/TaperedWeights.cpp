#include "eval/TaperedWeights.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "eval/WeightsFile.h"

namespace qev {

namespace {

using P = EvaluationParameters;

// Weight numbers 0..5, as EvaluationParameters numbers them: the material, then the tunable ones.
constexpr int P::*MaterialFields[WeightCount - TunableCount] = {
    &P::pawnValue, &P::knightValue, &P::bishopValue, &P::rookValue, &P::queenValue, &P::kingValue,
};
constexpr int FirstTunable = WeightCount - TunableCount;

int P::*field(int weightNumber) {
    return weightNumber < FirstTunable ? MaterialFields[weightNumber] : TunableWeights[weightNumber - FirstTunable].field;
}

// What a term can be worth and keep its meaning: a piece stays in the order of the pieces'
// usual values, and each positional term a fraction of a pawn per count (a passed pawn's value
// grows with its rank, up to six ranks). Bonuses stay bonuses and penalties penalties.
constexpr WeightRange Ranges[WeightCount] = {
    {60, 200},   {200, 600},  {200, 600}, {300, 900}, {600, 1800}, {0, 0},  // pawn .. king
    {-60, 0},    {-60, 0},    {0, 60},    {0, 100},   {0, 80},     {0, 80},  // doubled .. rookOpenFile
    {0, 80},     {0, 40},     {0, 40},    {0, 20},    {0, 20},     {0, 60},  // rookOnSeventh .. knightOutpost
    {-10, 0},    {0, 60},     {0, 30},    {-100, 0},  {-100, 0},   {-100, 0},  // knightKingDistance .. pinnedMiddlegame
    {-100, 0},   {-60, 0},    {-60, 0},   {-60, 0},   {-60, 0},    {-60, 0},  // pinnedEndgame .. isolatedPawnFileE
    {-60, 0},    {-60, 0},    {-60, 0},   {-60, 0},   {-60, 0},    {-60, 0},  // isolatedPawnFileF .. shieldPawnMissing
    {-60, 0},    {-60, 0},    {-60, 0},   {-60, 0},   {-100, 0},               // stormFileOpen .. kingAttacker
};

double roundTiesDown(double value) {
    const double low = std::floor(value);
    return value - low <= 0.5 ? low : std::ceil(value);
}

}  // namespace

int TaperedWeights::value(int number) const {
    if (number < 0 || number >= TaperedCount) return 0;
    const EvaluationParameters& half = number % 2 == 0 ? middlegame : endgame;
    return half.*field(number / 2);
}

void TaperedWeights::setValue(int number, double value) {
    if (number < 0 || number >= TaperedCount || std::isnan(value)) return;
    const WeightRange r = range(number);
    const double clamped = value < r.low ? r.low : value > r.high ? r.high : value;
    EvaluationParameters& half = number % 2 == 0 ? middlegame : endgame;
    half.*field(number / 2) = static_cast<int>(roundTiesDown(clamped));
}

void TaperedWeights::setValueUnclamped(int number, int value) {
    if (number < 0 || number >= TaperedCount) return;
    EvaluationParameters& half = number % 2 == 0 ? middlegame : endgame;
    half.*field(number / 2) = value;
}

EvaluationParameters TaperedWeights::blended(int phase) const {
    EvaluationParameters weights;
    for (int w = 0; w < WeightCount; ++w) weights.*field(w) = blendPhase(middlegame.*field(w), endgame.*field(w), phase);
    return weights;
}

WeightRange TaperedWeights::range(int number) {
    if (number < 0 || number >= TaperedCount) return {0, 0};
    return Ranges[number / 2];
}

const char* TaperedWeights::name(int number) {
    if (number < 0 || number >= TaperedCount) return "";
    static constexpr const char* Material[FirstTunable] = {"pawnValue", "knightValue", "bishopValue",
                                                           "rookValue", "queenValue",  "kingValue"};
    const int weightNumber = number / 2;
    return weightNumber < FirstTunable ? Material[weightNumber] : TunableWeights[weightNumber - FirstTunable].name;
}

bool operator==(const TaperedWeights& a, const TaperedWeights& b) {
    for (int number = 0; number < TaperedCount; ++number)
        if (a.value(number) != b.value(number)) return false;
    return true;
}

extern const char* const StrongWeightsText;

const TaperedWeights& builtInTaperedWeights() {
    static const TaperedWeights weights = [] {
        TaperedWeights read = TaperedWeights::untapered(EvaluationParameters());
        std::string error;
        if (!readTaperedWeightsText(StrongWeightsText, read, error)) {
            // The file is compiled in, so this is a fault of the build, not of any input.
            std::fprintf(stderr, "the built-in strong weights are not a weights file: %s\n", error.c_str());
            std::abort();
        }
        return read;
    }();
    return weights;
}

}  // namespace qev
