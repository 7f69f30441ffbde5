// Knights, bishops, rooks and queens on square sets: the shared threat and pin tests for all
// of a colour's pieces at once, then each kind's own terms.
#include "board/Board.h"
#include "eval/BoardGeometry.h"
#include "eval/Evaluation.h"
#include "eval/EvaluationTables.h"

namespace qev {

using namespace squares;
using namespace tables;
using P = EvaluationParameters;

// A piece hangs when it is attacked and undefended, or attacked by a piece worth less. In the
// products a rook's 9 reads as a pawn's 3, so a rook counts as a cheap attacker of knights and
// bishops and of other rooks; a queen's attackers are a rook's.
template <typename S>
QEV_COUNTS_SQUARES S Evaluation::enPriseTerms(const BoardMasks& masks, const AttackMaps& attacks, int colour) const {
    const SquareSet* own = masks.byPiece[colour];
    const SquareSet* by = attacks.byPiece[opponent(colour)];
    const SquareSet undefended = ~attacks.all[colour];
    const SquareSet minorHangs = undefended | by[Pawn] | by[Rook];
    const SquareSet majorHangs = minorHangs | by[Knight] | by[Bishop];
    const SquareSet threatened = attacks.all[opponent(colour)] &
                                 (((own[Knight] | own[Bishop]) & minorHangs) | ((own[Rook] | own[Queen]) & majorHangs));
    return weight<S>(state.middlegame[colour] ? &P::enPriseMiddlegame : &P::enPriseEndgame) * squareCount(threatened);
}

// Lifting the pieces that could be pinned off the king's lines shows what stands behind them:
// each enemy slider that appears on its line pins exactly one of them.
template <typename S>
QEV_COUNTS_SQUARES S Evaluation::pinTerms(const Board& board, const BoardMasks& masks, int colour) const {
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
    return weight<S>(state.middlegame[colour] ? &P::pinnedMiddlegame : &P::pinnedEndgame) * pinned;
}

template <typename S>
QEV_COUNTS_SQUARES S Evaluation::knightTerms(const Board& board, const BoardMasks& masks, int colour) const {
    const int enemy = opponent(colour);
    const SquareSet knights = masks.byPiece[colour][Knight];
    int table = 0, near = 0, distance = 0;
    for (SquareSet s = knights; s != 0; s &= s - 1) {
        const int square = lowestSquare(s);
        table += KnightTable[geometry::relativeSquare(square, colour)];
        near += squareCount(Nearby[square] & masks.byColour[enemy]);
        distance += geometry::distance(square, board.kingSquare[colour]);
    }
    // The closeness weighs less early on, as the history length tells.
    int P::*const nearWeight = board.historyCount < EarlyPlies ? &P::knightNearEnemyEarly : &P::knightNearEnemy;
    S score = fixed<S>(table) + weight<S>(nearWeight) * near + weight<S>(&P::knightKingDistance) * distance;

    // No enemy pawn on a neighbouring file stands in front of the knight, so none can ever attack it.
    if (!state.middlegame[colour]) {
        const SquareSet beside = besideFiles(masks.byPiece[enemy][Pawn]);
        const SquareSet attackable = colour == White ? fillDown(beside >> 8) : fillUp(beside << 8);
        score += weight<S>(&P::knightOutpost) * squareCount(knights & ~attackable);
    }
    return score;
}

template <typename S>
QEV_COUNTS_SQUARES S Evaluation::bishopTerms(const Board& board, const BoardMasks& masks, const AttackMaps& attacks, int colour) const {
    const int enemy = opponent(colour);
    const SquareSet bishops = masks.byPiece[colour][Bishop];
    const SquareSet* enemyPieces = masks.byPiece[enemy];
    // Own pieces and enemy pawns end a line; other enemy pieces are seen through.
    const SquareSet blockers = masks.byColour[colour] | enemyPieces[Pawn];
    const SquareSet majors = enemyPieces[Rook] | enemyPieces[Queen] | enemyPieces[King];
    const SquareSet kingZone = KingAttacks[board.kingSquare[enemy]];
    int table = 0, zone = 0, reach = 0, majorsOnLines = 0;
    for (SquareSet s = bishops; s != 0; s &= s - 1) {
        const int square = lowestSquare(s);
        table += BishopTable[geometry::relativeSquare(square, colour)];
        zone += squareCount(attacks.fromSlider[square] & kingZone);
        const SquareSet lines = bishopAttacks(square, blockers) & ~blockers;
        reach += squareCount(lines) - 4;
        majorsOnLines += squareCount(lines & majors);
    }
    S score = fixed<S>(table + reach);
    if (!state.middlegame[colour]) score += weight<S>(&P::bishopEndgame) * squareCount(bishops);
    return score + weight<S>(&P::bishopKingZone) * zone + weight<S>(&P::bishopLineOnMajor) * majorsOnLines;
}

template <typename S>
QEV_COUNTS_SQUARES S Evaluation::rookTerms(const BoardMasks& masks, int colour) const {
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
    S score = weight<S>(&P::rookOpenFile) * squareCount(onFreeFiles & ~enemyPawnFiles) +
              weight<S>(&P::rookHalfOpenFile) * squareCount(onFreeFiles & enemyPawnFiles);
    const SquareSet seventh = SquareSet{0xFF} << (colour == White ? 48 : 8);
    score += weight<S>(&P::rookOnSeventh) * squareCount(rooks & seventh);
    return score + fixed<S>(reach) + weight<S>(&P::rookLineOnRoyal) * royalsOnLines;
}

template int Evaluation::enPriseTerms<int>(const BoardMasks&, const AttackMaps&, int) const;
template PhaseScore Evaluation::enPriseTerms<PhaseScore>(const BoardMasks&, const AttackMaps&, int) const;
template int Evaluation::pinTerms<int>(const Board&, const BoardMasks&, int) const;
template PhaseScore Evaluation::pinTerms<PhaseScore>(const Board&, const BoardMasks&, int) const;
template int Evaluation::knightTerms<int>(const Board&, const BoardMasks&, int) const;
template PhaseScore Evaluation::knightTerms<PhaseScore>(const Board&, const BoardMasks&, int) const;
template int Evaluation::bishopTerms<int>(const Board&, const BoardMasks&, const AttackMaps&, int) const;
template PhaseScore Evaluation::bishopTerms<PhaseScore>(const Board&, const BoardMasks&, const AttackMaps&, int) const;
template int Evaluation::rookTerms<int>(const BoardMasks&, int) const;
template PhaseScore Evaluation::rookTerms<PhaseScore>(const BoardMasks&, int) const;

}  // namespace qev
