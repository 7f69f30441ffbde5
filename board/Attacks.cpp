/*
 * Finds what attacks a square by looking outward from that square and intersecting each kind's
 * reach with the sets of pieces of that kind. isAttacked takes the defender's colour and passes
 * the opponent's to attackedBy. In verification builds the same question also goes to a walk over
 * the square arrays, and the two answers must agree.
 */
#include "board/Board.h"
#include "board/Verification.h"

namespace qev {

// A pawn attacks the square exactly when an opposing pawn standing there would attack it, hence
// the opponent's table: a white pawn on e4 hits d5 because a black pawn on d5 hits e4. Only the
// slider lines depend on occupied, so the result can still hold pieces the caller has left out of
// it.
SquareSet Board::attackersOf(int square, int colour, SquareSet occupied) const {
    const SquareSet (&own)[6] = pieceMask[colour];
    return (PawnAttacks[opponent(colour)][square] & own[Pawn]) | (KnightAttacks[square] & own[Knight]) |
           (KingAttacks[square] & own[King]) | (bishopAttacks(square, occupied) & (own[Bishop] | own[Queen])) |
           (rookAttacks(square, occupied) & (own[Rook] | own[Queen]));
}

// The attackers of the square by kind, cheapest first; a slider's line is built only when
// one stands on it.
bool Board::attackedBy(int square, int attacker) const {
    const SquareSet (&their)[6] = pieceMask[attacker];
    if ((PawnAttacks[opponent(attacker)][square] & their[Pawn]) != 0 || (KnightAttacks[square] & their[Knight]) != 0 ||
        (KingAttacks[square] & their[King]) != 0) {
        return true;
    }
    const SquareSet diagonal = their[Bishop] | their[Queen], straight = their[Rook] | their[Queen];
    return ((DiagonalRays[square] & diagonal) != 0 && (bishopAttacks(square, occupied()) & diagonal) != 0) ||
           ((StraightRays[square] & straight) != 0 && (rookAttacks(square, occupied()) & straight) != 0);
}

bool Board::isAttacked(int square, int colour) const {
    const bool attacked = attackedBy(square, opponent(colour));
    if constexpr (Verifying) {
        if (attacked != isAttackedByWalk(square, colour)) {
            verificationFailed(*this, "isAttacked differs from the square walk");
        }
    }
    return attacked;
}

bool Board::isAttackedByWalk(int square, int colour) const {
    const int* rays[8];
    tables->allRays(square, rays);

    for (int direction = 0; direction < 8; ++direction) {
        const int* ray = rays[direction];
        const bool diagonal = (direction & 1) != 0;  // NE, SE, SW, NW sit at odd places
        for (const int* target = ray; *target != EndOfList; ++target) {
            const int at = *target;
            if (colours[at] == Empty) continue;
            if (colours[at] != colour) {
                const int piece = pieces[at];
                const bool adjacent = target == ray;
                if (piece == Queen) return true;
                if (piece == Rook && !diagonal) return true;
                if (piece == Bishop && diagonal) return true;
                if (adjacent && piece == King) return true;
                // Touching the square is not enough for a pawn: a black pawn on e5 is next to d6
                // but captures only on d4 and f4.
                if (adjacent && piece == Pawn) {
                    const PawnCaptureSquares captures = pawnCaptures(at, colours[at]);
                    if (square == captures.towardsA || square == captures.towardsH) return true;
                }
            }
            // The nearest piece ends the ray whether or not it attacks, since it shields the
            // square from everything behind it.
            break;
        }
    }
    for (const int* target = tables->knightTargets[square].data(); *target != EndOfList; ++target) {
        const int at = *target;
        // Empty also differs from colour, so it needs its own test: an emptied square may still
        // carry a knight's code.
        if (pieces[at] == Knight && colours[at] != colour && colours[at] != Empty) return true;
    }
    return false;
}

}  // namespace qev
