// The king: a penalty per attacker and a placement that the phase selects.
#include "eval/BoardGeometry.h"
#include "eval/Evaluation.h"
#include "eval/EvaluationTables.h"

namespace qev {

using namespace squares;
using namespace tables;

// Ranks are counted from the king's side: its rank index 1 is the pawns' starting rank.
// ReferenceEvaluation::shieldValue is the same text, copied on purpose: a shared one would check itself.
int Evaluation::shieldValue(int file, int colour) const {
    const int enemy = opponent(colour);
    const int own = geometry::relativeRank(rearPawnRank[colour][file + 1], colour);
    const int storm = geometry::relativeRank(rearPawnRank[enemy][file + 1], colour);
    int value = 0;
    if (own == 2)
        value += scoring.shieldPawnAdvancedOne;
    else if (own == 7)  // the no-pawn entry
        value += scoring.shieldPawnMissing;
    else if (own != 1)
        value += scoring.shieldPawnAdvancedFar;
    if (storm == 0)  // the no-pawn entry
        value += scoring.stormFileOpen;
    else if (storm == 2)
        value += scoring.stormPawnNear;
    else if (storm == 3)
        value += scoring.stormPawnFar;
    return value;
}

QEV_COUNTS_SQUARES int Evaluation::kingTerms(const BoardMasks& masks, const AttackMaps& attacks, int colour) const {
    const int enemy = opponent(colour);
    int score = 0;
    for (SquareSet s = masks.byPiece[colour][King]; s != 0; s &= s - 1) {
        const int square = lowestSquare(s);
        // The product of a square nobody attacks is 1, which counts no attacker.
        if ((attacks.all[enemy] & squareBit(square)) != 0)
            score += scoring.kingAttacker * attackerCount(attackProductAt(masks, enemy, square));
        if (!state.middlegame[colour]) {
            score += KingEndgameTable[geometry::relativeSquare(square, colour)];
            continue;
        }
        int placement = KingMiddlegameTable[geometry::relativeSquare(square, colour)];
        const int file = fileOf(square);
        if (file >= 5) {
            placement += shieldValue(7, colour) + shieldValue(6, colour) + shieldValue(5, colour) / 2;
        } else if (file <= 2) {
            placement += shieldValue(0, colour) + shieldValue(1, colour) + shieldValue(2, colour) / 2;
        } else {
            for (int f = file - 1; f <= file + 1; ++f) {
                if (rearPawnRank[White][f + 1] == NoWhitePawnRank && rearPawnRank[Black][f + 1] == NoBlackPawnRank)
                    placement += scoring.kingOpenFile;
            }
        }
        score += static_cast<int>(placement * static_cast<long long>(pieceMaterial[enemy]) / FullPieceMaterial);
    }
    return score;
}

}  // namespace qev
