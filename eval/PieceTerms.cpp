// Knights, bishops, rooks and queens on square sets: the shared threat and pin tests for all
// of a colour's pieces at once, then each kind's own terms.
#include "board/Board.h"
#include "eval/BoardGeometry.h"
#include "eval/Evaluation.h"
#include "eval/EvaluationTables.h"

namespace qev {

using namespace squares;
using namespace tables;

// A piece hangs when it is attacked and undefended, or attacked by a piece worth less. In the
// products a rook's 9 reads as a pawn's 3, so a rook counts as a cheap attacker of knights and
// bishops and of other rooks; a queen's attackers are a rook's.
QEV_COUNTS_SQUARES int Evaluation::enPriseTerms(const BoardMasks& masks, const AttackMaps& attacks, int colour) const {
    const SquareSet* own = masks.byPiece[colour];
    const SquareSet* by = attacks.byPiece[opponent(colour)];
    const SquareSet undefended = ~attacks.all[colour];
    const SquareSet minorHangs = undefended | by[Pawn] | by[Rook];
    const SquareSet majorHangs = minorHangs | by[Knight] | by[Bishop];
    const SquareSet threatened = attacks.all[opponent(colour)] &
                                 (((own[Knight] | own[Bishop]) & minorHangs) | ((own[Rook] | own[Queen]) & majorHangs));
    return squareCount(threatened) * (state.middlegame[colour] ? scoring.enPriseMiddlegame : scoring.enPriseEndgame);
}

// Lifting the pieces that could be pinned off the king's lines shows what stands behind them:
// each enemy slider that appears on its line pins exactly one of them.
QEV_COUNTS_SQUARES int Evaluation::pinTerms(const Board& board, const BoardMasks& masks, int colour) const {
    const int king = board.kingSquare[colour];
    const SquareSet* own = masks.byPiece[colour];
    const SquareSet* enemy = masks.byPiece[opponent(colour)];
    const SquareSet pinnable = own[Knight] | own[Bishop] | own[Rook] | own[Queen];
    int pinned = 0;
    // Most kings have no enemy slider on their lines at all.
    const SquareSet straightSliders = StraightRays[king] & (enemy[Rook] | enemy[Queen]);
    if (straightSliders != 0) {
        const SquareSet straight = rookAttacks(king, masks.occupied);
        pinned += squareCount(rookAttacks(king, masks.occupied & ~(straight & pinnable)) & ~straight & straightSliders);
    }
    const SquareSet diagonalSliders = DiagonalRays[king] & (enemy[Bishop] | enemy[Queen]);
    if (diagonalSliders != 0) {
        const SquareSet diagonal = bishopAttacks(king, masks.occupied);
        pinned += squareCount(bishopAttacks(king, masks.occupied & ~(diagonal & pinnable)) & ~diagonal & diagonalSliders);
    }
    return pinned * (state.middlegame[colour] ? scoring.pinnedMiddlegame : scoring.pinnedEndgame);
}

QEV_COUNTS_SQUARES int Evaluation::knightTerms(const Board& board, const BoardMasks& masks, int colour) const {
    const int enemy = opponent(colour);
    const SquareSet knights = masks.byPiece[colour][Knight];
    int score = 0, near = 0, distance = 0;
    for (SquareSet s = knights; s != 0; s &= s - 1) {
        const int square = lowestSquare(s);
        score += KnightTable[geometry::relativeSquare(square, colour)];
        near += squareCount(Nearby[square] & masks.byColour[enemy]);
        distance += geometry::distance(square, board.kingSquare[colour]);
    }
    score += state.knightNearWeight * near + scoring.knightKingDistance * distance;

    // No enemy pawn on a neighbouring file stands in front of the knight, so none can ever attack it.
    if (!state.middlegame[colour]) {
        const SquareSet beside = besideFiles(masks.byPiece[enemy][Pawn]);
        const SquareSet attackable = colour == White ? fillDown(beside >> 8) : fillUp(beside << 8);
        score += scoring.knightOutpost * squareCount(knights & ~attackable);
    }
    return score;
}

QEV_COUNTS_SQUARES int Evaluation::bishopTerms(const Board& board, const BoardMasks& masks, const AttackMaps& attacks, int colour) const {
    const int enemy = opponent(colour);
    const SquareSet bishops = masks.byPiece[colour][Bishop];
    const SquareSet* enemyPieces = masks.byPiece[enemy];
    // Own pieces and enemy pawns end a line; other enemy pieces are seen through.
    const SquareSet blockers = masks.byColour[colour] | enemyPieces[Pawn];
    const SquareSet majors = enemyPieces[Rook] | enemyPieces[Queen] | enemyPieces[King];
    const SquareSet kingZone = KingAttacks[board.kingSquare[enemy]];
    int score = 0, zone = 0, reach = 0, majorsOnLines = 0;
    for (SquareSet s = bishops; s != 0; s &= s - 1) {
        const int square = lowestSquare(s);
        score += BishopTable[geometry::relativeSquare(square, colour)];
        zone += squareCount(attacks.fromSlider[square] & kingZone);
        const SquareSet lines = bishopAttacks(square, blockers) & ~blockers;
        reach += squareCount(lines) - 4;
        majorsOnLines += squareCount(lines & majors);
    }
    if (!state.middlegame[colour]) score += scoring.bishopEndgame * squareCount(bishops);
    return score + scoring.bishopKingZone * zone + reach + scoring.bishopLineOnMajor * majorsOnLines;
}

QEV_COUNTS_SQUARES int Evaluation::rookTerms(const BoardMasks& masks, int colour) const {
    const int enemy = opponent(colour);
    const SquareSet rooks = masks.byPiece[colour][Rook];
    const SquareSet* enemyPieces = masks.byPiece[enemy];
    const SquareSet blockers = masks.byColour[colour] | enemyPieces[Pawn];
    const SquareSet royals = enemyPieces[Queen] | enemyPieces[King];
    int reach = 0, royalsOnLines = 0;
    for (SquareSet s = rooks; s != 0; s &= s - 1) {
        const SquareSet lines = rookAttacks(lowestSquare(s), blockers) & ~blockers;
        reach += squareCount(lines);
        royalsOnLines += squareCount(lines & royals);
    }
    // Mirrored for Black, so both colours gain alike from the same file.
    const SquareSet ownPawnFiles = fillDown(fillUp(masks.byPiece[colour][Pawn]));
    const SquareSet enemyPawnFiles = fillDown(fillUp(enemyPieces[Pawn]));
    const SquareSet onFreeFiles = rooks & ~ownPawnFiles;
    int score = scoring.rookOpenFile * squareCount(onFreeFiles & ~enemyPawnFiles) +
                scoring.rookHalfOpenFile * squareCount(onFreeFiles & enemyPawnFiles);
    const SquareSet seventh = SquareSet{0xFF} << (colour == White ? 48 : 8);
    score += scoring.rookOnSeventh * squareCount(rooks & seventh);
    return score + reach + scoring.rookLineOnRoyal * royalsOnLines;
}

}  // namespace qev
