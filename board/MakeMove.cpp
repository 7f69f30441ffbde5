/*
 * Plays, passes and takes back moves on a board whose state is held several times over: per-square
 * arrays, bit sets by colour and piece, king squares and a position key kept by XOR. Small
 * primitives change one fact and the key together; makeMove is composed of them once the old key,
 * rights and en passant file are saved in a history entry. unmakeMove runs the piece primitives
 * backwards and takes the rest from that entry, so moves must come back last in, first out. With
 * Verifying set, the redundant state is rebuilt and compared after each change.
 */
#include <cassert>
#include <cstdlib>

#include "board/Board.h"
#include "board/Verification.h"

namespace qev {

namespace {

// Files 0 to 7 have a key each and "no file" takes index 8, so setEnPassantFile can swap old for
// new without a special case.
int enPassantKeyIndex(int file) { return file == NoEnPassant ? 8 : file; }

}  // namespace

// The square must be empty: a previous occupant's bits and key would stay behind, as only the new
// piece's are added.
void Board::putPiece(int square, int piece, int colour) {
    pieces[square] = static_cast<std::int8_t>(piece);
    colours[square] = static_cast<std::int8_t>(colour);
    colourMask[colour] |= squareBit(square);
    pieceMask[colour][piece] |= squareBit(square);
    currentKey ^= pieceKeys[piece][colour][square];
}

void Board::removePiece(int square) {
    const int piece = pieces[square], colour = colours[square];
    assert(colour != Empty);
    // Only the colour is cleared and pieces keeps its stale value, so occupancy must be read from
    // colours.
    colours[square] = Empty;
    colourMask[colour] &= ~squareBit(square);
    pieceMask[colour][piece] &= ~squareBit(square);
    currentKey ^= pieceKeys[piece][colour][square];
}

void Board::movePiece(int from, int to) {
    const int piece = pieces[from], colour = colours[from];
    assert(colour != Empty && colours[to] == Empty);
    colours[from] = Empty;
    pieces[to] = static_cast<std::int8_t>(piece);
    colours[to] = static_cast<std::int8_t>(colour);
    // One XOR clears the origin's bit and sets the target's, which works only while from is
    // occupied and to is empty.
    const SquareSet both = squareBit(from) | squareBit(to);
    colourMask[colour] ^= both;
    pieceMask[colour][piece] ^= both;
    currentKey ^= pieceKeys[piece][colour][from] ^ pieceKeys[piece][colour][to];
}

void Board::setCastlingRights(int colour, int rights) {
    // The old key goes out and the new one in; unchanged rights cancel to nothing, so makeMove may
    // call this unconditionally.
    currentKey ^= castlingKeys[castlingRights[colour]][colour] ^ castlingKeys[rights][colour];
    castlingRights[colour] = static_cast<std::int8_t>(rights);
}

void Board::setEnPassantFile(int file) {
    currentKey ^= enPassantKeys[enPassantKeyIndex(enPassantFile)] ^ enPassantKeys[enPassantKeyIndex(file)];
    enPassantFile = static_cast<std::int8_t>(file);
}

// Must run before the board changes, since it copies the state to return to. The caller advances
// historyCount once done and may write to the entry until then.
HistoryEntry& Board::pushHistory(const Move& move, bool nullMove) {
    assert(historyCount < HistoryCapacity);
    HistoryEntry& entry = history[historyCount];
    entry.move = move;
    // The mover's rights suffice, because makeMove never alters the opponent's.
    entry.castlingBefore = castlingRights[move.colour];
    entry.key = currentKey;
    entry.enPassantBefore = enPassantFile;
    entry.isNullMove = nullMove;
    entry.isIrreversible = nullMove;
    return entry;
}

void Board::makeMove(const Move& move) {
    assert(move.colour == sideToMove);
    const int colour = move.colour;
    HistoryEntry& entry = pushHistory(move, false);

    setEnPassantFile(NoEnPassant);
    // The victim goes first, as movePiece needs an empty target. En passant from 36 to 43 empties
    // square 4 * 8 + 3 = 35.
    if (move.isCapture) removePiece(move.capturedColour == Empty ? enPassantVictim(move) : move.to);
    if (move.isPromotion) {
        removePiece(move.from);
        putPiece(move.to, move.promotion, colour);
    } else {
        movePiece(move.from, move.to);
    }

    if (move.piece == King) kingSquare[colour] = move.to;
    if (move.piece == Pawn) {
        entry.isIrreversible = 1;
        // Set after the earlier reset, whether or not an enemy pawn can take: 12 to 28 goes from
        // rank 1 to 3 and records file 4.
        if (std::abs(rankOf(move.to) - rankOf(move.from)) == 2) setEnPassantFile(fileOf(move.from));
    }

    if (move.castling != NoCastling) {
        entry.isIrreversible = 1;
        const RookMove rook = castlingRook(colour, move.castling);
        // The king has already moved above; White's king side takes it from 4 to 6, then the rook
        // from 7 to 5.
        movePiece(rook.from, rook.to);
        setCastlingRights(colour, 0);
    } else if (castlingRights[colour] != 0) {
        // Only the mover's own king and rooks leaving home cost rights.
        const int home = homeRank(colour);
        int rights = castlingRights[colour];
        if (move.piece == King && move.from == home + 4) rights = 0;
        if (move.piece == Rook && move.from == home + 7) rights &= ~KingSide;
        if (move.piece == Rook && move.from == home) rights &= ~QueenSide;
        setCastlingRights(colour, rights);
    }

    sideToMove = static_cast<std::int8_t>(opponent(sideToMove));
    currentKey ^= whiteToMoveKey;
    ++historyCount;
    assert(kingsInPlace());
    if constexpr (Verifying) verifyMaintained("makeMove");
}

void Board::unmakeMove() {
    assert(historyCount > 0);
    // The slot stays intact after the decrement, so the reference remains good until the next
    // push.
    const HistoryEntry& entry = history[--historyCount];
    const Move& move = entry.move;
    const int colour = move.colour;
    if (!entry.isNullMove) {
        if (move.castling != NoCastling) {
            const RookMove rook = castlingRook(colour, move.castling);
            movePiece(rook.to, rook.from);
        }
        if (move.isPromotion) {
            removePiece(move.to);
            putPiece(move.from, move.piece, colour);
        } else {
            movePiece(move.to, move.from);
        }
        // The captured piece returns only after the mover has left, or both would claim the target
        // square.
        if (move.isCapture) {
            if (move.capturedColour == Empty) putPiece(enPassantVictim(move), Pawn, opponent(colour));
            else putPiece(move.to, move.capturedPiece, move.capturedColour);
        }
        if (move.piece == King) kingSquare[colour] = move.from;
    }
    enPassantFile = entry.enPassantBefore;
    castlingRights[colour] = entry.castlingBefore;
    sideToMove = static_cast<std::int8_t>(colour);
    // The record holds the key of the position restored, so the XORs of the primitives above
    // need no counterpart for the side, the rights and the en passant file.
    currentKey = entry.key;
    assert(kingsInPlace());
    if constexpr (Verifying) verifyMaintained("unmakeMove");
}

// The default move's squares are never played: isNullMove makes unmakeMove skip the pieces, and
// only the colour is read, to restore the side.
void Board::makeNullMove() {
    const int colour = sideToMove;
    Move pass;
    pass.colour = static_cast<std::int8_t>(colour);
    pushHistory(pass, true);
    setEnPassantFile(NoEnPassant);
    sideToMove = static_cast<std::int8_t>(opponent(colour));
    currentKey ^= whiteToMoveKey;
    ++historyCount;
    if constexpr (Verifying) verifyMaintained("makeNullMove");
}

void Board::verifyMaintained(const char* after) const {
    if (currentKey != computePositionKey()) verificationFailed(*this, after, "the maintained key differs");
    for (int colour : {White, Black}) {
        const int king = kingSquare[colour];
        if (colours[king] != colour || pieces[king] != King) verificationFailed(*this, after, "kingSquare differs");
    }
    // Rebuilt from the per-square arrays, skipping empty squares because their pieces entry may be
    // stale.
    SquareSet colourSets[2] = {0, 0}, pieceSets[2][6] = {};
    for (int square = 0; square < 64; ++square) {
        if (colours[square] == Empty) continue;
        colourSets[colours[square]] |= squareBit(square);
        pieceSets[colours[square]][pieces[square]] |= squareBit(square);
    }
    for (int colour : {White, Black}) {
        if (colourMask[colour] != colourSets[colour]) verificationFailed(*this, after, "a colour set differs");
        for (int piece = Pawn; piece <= King; ++piece) {
            if (pieceMask[colour][piece] != pieceSets[colour][piece]) {
                verificationFailed(*this, after, "a piece set differs");
            }
        }
    }
}

}  // namespace qev
