// Pawn structure on square sets. "Behind" and "in front" are seen from the pawn's own side; a
// file without pawns of a colour never counts against a pawn, just as its no-pawn entry of
// rearPawnRank does not.
#include "eval/BoardGeometry.h"
#include "eval/Evaluation.h"
#include "eval/EvaluationTables.h"

namespace qev {

using namespace squares;
using namespace tables;

QEV_COUNTS_SQUARES int Evaluation::whitePawnTerms(const BoardMasks& masks) const {
    const SquareSet own = masks.byPiece[White][Pawn];
    const SquareSet enemy = masks.byPiece[Black][Pawn];
    int score = 0;
    for (SquareSet s = own; s != 0; s &= s - 1) score += PawnTable[lowestSquare(s)];

    // A White pawn further down its file.
    score += scoring.doubledPawn * squareCount(own & (fillUp(own) << 8));

    const SquareSet isolated = own & ~besideFiles(fillDown(fillUp(own)));
    for (SquareSet s = isolated; s != 0; s &= s - 1) score += isolatedPawnPenalty[fileOf(lowestSquare(s))];
    // No pawn of a neighbouring file level with it or further down.
    const SquareSet backward = own & ~isolated & ~fillUp(besideFiles(own));
    score += scoring.backwardPawn * squareCount(backward);

    // No Black pawn further up on its own file or a neighbouring one.
    const SquareSet passed = own & ~fillDown((enemy | besideFiles(enemy)) >> 8);
    for (SquareSet s = passed; s != 0; s &= s - 1) score += scoring.passedPawnPerRank * rankOf(lowestSquare(s));
    const SquareSet freePath = passed & ~fillDown(masks.occupied >> 8);
    score += scoring.passedPawnFreePath * squareCount(freePath);
    return score;
}

// The mirror image of the White terms, except that no isolated weight applies: a Black pawn
// without neighbours meets the backward condition instead.
QEV_COUNTS_SQUARES int Evaluation::blackPawnTerms(const BoardMasks& masks) const {
    const SquareSet own = masks.byPiece[Black][Pawn];
    const SquareSet enemy = masks.byPiece[White][Pawn];
    int score = 0;
    for (SquareSet s = own; s != 0; s &= s - 1) score += PawnTable[geometry::relativeSquare(lowestSquare(s), Black)];

    score += scoring.doubledPawn * squareCount(own & (fillDown(own) >> 8));
    score += scoring.backwardPawn * squareCount(own & ~fillDown(besideFiles(own)));

    const SquareSet passed = own & ~fillUp((enemy | besideFiles(enemy)) << 8);
    for (SquareSet s = passed; s != 0; s &= s - 1) score += scoring.passedPawnPerRank * (7 - rankOf(lowestSquare(s)));
    const SquareSet freePath = passed & ~fillUp(masks.occupied << 8);
    score += scoring.passedPawnFreePath * squareCount(freePath);
    return score;
}

}  // namespace qev
