#include <cassert>
#include <cstdlib>

#include "board/Board.h"

namespace qev {

namespace {

struct RookMove {
    int from, to;
};

// The rook's part of a castling move, by colour and side.
RookMove castlingRook(int colour, int castling) {
    const int home = colour == White ? 0 : 56;
    return castling == KingSide ? RookMove{home + 7, home + 5} : RookMove{home, home + 3};
}

}  // namespace

HistoryEntry& Board::pushHistory(const Move& move, bool nullMove) {
    assert(historyCount < HistoryCapacity);
    HistoryEntry& entry = history[historyCount];
    entry.move = move;
    entry.castlingBefore = castlingRights[move.colour];
    entry.key = positionKey();
    entry.enPassantBefore = enPassantFile;
    entry.isNullMove = nullMove;
    entry.isIrreversible = nullMove;
    return entry;
}

void Board::makeMove(const Move& move) {
    assert(move.colour == sideToMove);
    const int colour = move.colour;
    HistoryEntry& entry = pushHistory(move, false);

    enPassantFile = NoEnPassant;
    colours[move.from] = Empty;
    colours[move.to] = static_cast<std::int8_t>(colour);
    pieces[move.to] = move.isPromotion ? move.promotion : move.piece;

    if (move.piece == King) kingSquare[colour] = move.to;
    if (move.piece == Pawn) {
        entry.isIrreversible = 1;
        if (std::abs(rankOf(move.to) - rankOf(move.from)) == 2) enPassantFile = static_cast<std::int8_t>(fileOf(move.from));
        if (move.isCapture && move.capturedColour == Empty) colours[rankOf(move.from) * 8 + fileOf(move.to)] = Empty;
    }

    if (move.castling != NoCastling) {
        entry.isIrreversible = 1;
        const RookMove rook = castlingRook(colour, move.castling);
        colours[rook.from] = Empty;
        colours[rook.to] = static_cast<std::int8_t>(colour);
        pieces[rook.to] = Rook;
        castlingRights[colour] = 0;
    } else {
        // Only the mover's own king and rooks leaving home cost rights.
        const int home = colour == White ? 0 : 56;
        if (move.piece == King && move.from == home + 4) castlingRights[colour] = 0;
        if (move.piece == Rook && move.from == home + 7) castlingRights[colour] &= ~KingSide;
        if (move.piece == Rook && move.from == home) castlingRights[colour] &= ~QueenSide;
    }

    sideToMove = static_cast<std::int8_t>(opponent(sideToMove));
    ++historyCount;
}

void Board::unmakeMove() {
    assert(historyCount > 0);
    const HistoryEntry& entry = history[--historyCount];
    const Move& move = entry.move;
    const int colour = move.colour;
    if (entry.isNullMove) {
        enPassantFile = entry.enPassantBefore;
        castlingRights[colour] = entry.castlingBefore;
        sideToMove = static_cast<std::int8_t>(colour);
        return;
    }

    colours[move.from] = static_cast<std::int8_t>(colour);
    pieces[move.from] = move.piece;
    colours[move.to] = move.capturedColour;
    pieces[move.to] = move.capturedPiece;
    enPassantFile = entry.enPassantBefore;

    if (move.piece == King) kingSquare[colour] = move.from;
    if (move.piece == Pawn && move.isCapture && move.capturedColour == Empty) {
        const int captured = rankOf(move.from) * 8 + fileOf(move.to);
        colours[captured] = static_cast<std::int8_t>(opponent(colour));
        pieces[captured] = Pawn;
    }
    castlingRights[colour] = entry.castlingBefore;
    if (move.castling != NoCastling) {
        const RookMove rook = castlingRook(colour, move.castling);
        colours[rook.from] = static_cast<std::int8_t>(colour);
        pieces[rook.from] = Rook;
        colours[rook.to] = Empty;
    }
    sideToMove = static_cast<std::int8_t>(colour);
}

void Board::makeNullMove() {
    const int colour = sideToMove;
    Move pass;
    pass.colour = static_cast<std::int8_t>(colour);
    pushHistory(pass, true);
    enPassantFile = NoEnPassant;
    sideToMove = static_cast<std::int8_t>(opponent(colour));
    ++historyCount;
}

bool Board::isAttacked(int square, int colour) {
    tables->allRays(square, attackRays);
    attackKnightList = tables->knightTargets[square].data();

    for (int direction = 0; direction < 8; ++direction) {
        const int* ray = attackRays[direction];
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
                if (adjacent && piece == Pawn) {
                    if (colours[at] == White) {
                        if ((square == at + 7 && fileOf(at) != 0) || (square == at + 9 && fileOf(at) != 7)) return true;
                    } else {
                        if ((square == at - 7 && fileOf(at) != 7) || (square == at - 9 && fileOf(at) != 0)) return true;
                    }
                }
            }
            break;
        }
    }
    for (const int* target = attackKnightList; *target != EndOfList; ++target) {
        const int at = *target;
        if (pieces[at] == Knight && colours[at] != colour && colours[at] != Empty) return true;
    }
    return false;
}

}  // namespace qev
