// The king: a penalty per attacker and a placement that the phase selects.
#include "eval/BoardGeometry.h"
#include "eval/Evaluation.h"
#include "eval/EvaluationTables.h"

namespace qev {

namespace {

// value x numerator / denominator, truncated towards zero, in each half of a tapered value.
int scaled(int value, long long numerator, long long denominator) {
    return static_cast<int>(value * numerator / denominator);
}
PhaseScore scaled(PhaseScore value, long long numerator, long long denominator) {
    return {scaled(value.middlegame, numerator, denominator), scaled(value.endgame, numerator, denominator)};
}

}  // namespace

using namespace squares;
using namespace tables;
using P = EvaluationParameters;

// Ranks are counted from the king's side: its rank index 1 is the pawns' starting rank.
// ReferenceEvaluation::shieldValue is the same text, copied on purpose: a shared one would check itself.
template <typename S>
S Evaluation::shieldValue(int file, int colour) const {
    const int enemy = opponent(colour);
    const int own = geometry::relativeRank(rearPawnRank[colour][file + 1], colour);
    const int storm = geometry::relativeRank(rearPawnRank[enemy][file + 1], colour);
    S value{};
    if (own == 2)
        value += weight<S>(&P::shieldPawnAdvancedOne);
    else if (own == 7)  // the no-pawn entry
        value += weight<S>(&P::shieldPawnMissing);
    else if (own != 1)
        value += weight<S>(&P::shieldPawnAdvancedFar);
    if (storm == 0)  // the no-pawn entry
        value += weight<S>(&P::stormFileOpen);
    else if (storm == 2)
        value += weight<S>(&P::stormPawnNear);
    else if (storm == 3)
        value += weight<S>(&P::stormPawnFar);
    return value;
}

template <typename S>
QEV_COUNTS_SQUARES S Evaluation::kingTerms(const BoardMasks& masks, const AttackMaps& attacks, int colour) const {
    const int enemy = opponent(colour);
    S score{};
    for (SquareSet s = masks.byPiece[colour][King]; s != 0; s &= s - 1) {
        const int square = lowestSquare(s);
        // The product of a square nobody attacks is 1, which counts no attacker.
        if ((attacks.all[enemy] & squareBit(square)) != 0)
            score += weight<S>(&P::kingAttacker) * attackerCount(attackProductAt(masks, enemy, square));
        if (!state.middlegame[colour]) {
            score += fixed<S>(KingEndgameTable[geometry::relativeSquare(square, colour)]);
            continue;
        }
        S placement = fixed<S>(KingMiddlegameTable[geometry::relativeSquare(square, colour)]);
        const int file = fileOf(square);
        if (file >= 5) {
            placement += shieldValue<S>(7, colour) + shieldValue<S>(6, colour) + shieldValue<S>(5, colour) / 2;
        } else if (file <= 2) {
            placement += shieldValue<S>(0, colour) + shieldValue<S>(1, colour) + shieldValue<S>(2, colour) / 2;
        } else {
            for (int f = file - 1; f <= file + 1; ++f) {
                if (rearPawnRank[White][f + 1] == NoWhitePawnRank && rearPawnRank[Black][f + 1] == NoBlackPawnRank)
                    placement += weight<S>(&P::kingOpenFile);
            }
        }
        score += scaled(placement, pieceMaterial[enemy], FullPieceMaterial);
    }
    return score;
}

template int Evaluation::shieldValue<int>(int, int) const;
template PhaseScore Evaluation::shieldValue<PhaseScore>(int, int) const;
template int Evaluation::kingTerms<int>(const BoardMasks&, const AttackMaps&, int) const;
template PhaseScore Evaluation::kingTerms<PhaseScore>(const BoardMasks&, const AttackMaps&, int) const;

}  // namespace qev
