/*
 * Sets up a board and rebuilds the data derived from it. The square arrays, side to move, castling
 * rights and en passant file are the source; the square sets and the position key follow from them
 * through refresh, which therefore runs last in both reset and copyPosition. Keys are drawn once
 * at construction, or copied from another board, and equal positions hash alike only between
 * boards that share them.
 */
#include "board/Board.h"

#include <algorithm>
#include <iterator>
#include <ctime>

#include "board/Random.h"

namespace qev {

namespace {

std::uint64_t randomKey() {
    // Five 15-bit draws; only the low 4 bits of the last one survive the shift.
    std::uint64_t key = 0;
    // The first four draws fill bits 0 to 59 and the fifth bits 60 to 63; the cast comes first
    // because shifts this long need a 64-bit operand.
    for (int shift = 0; shift <= 60; shift += 15) key ^= static_cast<std::uint64_t>(nextRandom()) << shift;
    return key;
}

}  // namespace

Board::Board() : tables(std::make_unique<PrecalculatedMoveGeneration>()) {
    for (int square = 0; square < 64; ++square) {
        for (int piece = Pawn; piece <= King; ++piece) {
            pieceKeys[piece][White][square] = randomKey();
            pieceKeys[piece][Black][square] = randomKey();
        }
    }
    for (std::uint64_t& key : enPassantKeys) key = randomKey();
    // The order of the draws decides which key each set of rights gets, so changing it changes the
    // keys a given seed produces.
    for (int rights : {3, 1, 2, 0}) {
        castlingKeys[rights][White] = randomKey();
        castlingKeys[rights][Black] = randomKey();
    }
    whiteToMoveKey = randomKey();
    // Must follow the draws: reset reseeds the generator from the clock, and its refresh reads the
    // keys.
    reset();
}

Board::Board(const Board& other) : tables(std::make_unique<PrecalculatedMoveGeneration>()) { copyPosition(other); }

void Board::copyPosition(const Board& other) {
    std::copy(&other.pieceKeys[0][0][0], &other.pieceKeys[0][0][0] + 6 * 2 * 64, &pieceKeys[0][0][0]);
    std::copy(std::begin(other.enPassantKeys), std::end(other.enPassantKeys), enPassantKeys);
    std::copy(&other.castlingKeys[0][0], &other.castlingKeys[0][0] + 4 * 2, &castlingKeys[0][0]);
    whiteToMoveKey = other.whiteToMoveKey;
    enPassantFile = other.enPassantFile;
    std::copy(std::begin(other.pieces), std::end(other.pieces), pieces);
    std::copy(std::begin(other.colours), std::end(other.colours), colours);
    std::copy(std::begin(other.kingSquare), std::end(other.kingSquare), kingSquare);
    sideToMove = other.sideToMove;
    historyCount = other.historyCount;
    // Only the plies in use are copied; entries beyond historyCount keep their old contents.
    std::copy(other.history, other.history + other.historyCount, history);
    std::copy(std::begin(other.castlingRights), std::end(other.castlingRights), castlingRights);
    startHalfmoveClock = other.startHalfmoveClock;
    startFullmoveNumber = other.startFullmoveNumber;
    // Legality info found earlier belongs to the position just overwritten.
    legalityReady = false;
    refresh();
}

void Board::reset() {
    seedRandom(static_cast<std::uint32_t>(std::time(nullptr)));
    historyCount = 0;
    startHalfmoveClock = 0;
    startFullmoveNumber = 1;
    enPassantFile = NoEnPassant;
    constexpr std::int8_t backRank[8] = {Rook, Knight, Bishop, Queen, King, Bishop, Knight, Rook};
    for (int square = 0; square < 64; ++square) {
        colours[square] = square < 16 ? White : square < 48 ? Empty : Black;
        // Empty squares get a piece code too, so only colours tells whether a square is occupied.
        pieces[square] = Pawn;
    }
    for (int file = 0; file < 8; ++file) {
        pieces[file] = backRank[file];
        pieces[56 + file] = backRank[file];
    }
    sideToMove = White;
    kingSquare[White] = 4;
    kingSquare[Black] = 60;
    castlingRights[White] = castlingRights[Black] = 3;
    refresh();
}

std::uint64_t Board::computePositionKey() const {
    std::uint64_t key = 0;
    for (int square = 0; square < 64; ++square) {
        if (colours[square] != Empty) key ^= pieceKeys[pieces[square]][colours[square]][square];
    }
    if (sideToMove == White) key ^= whiteToMoveKey;
    key ^= castlingKeys[castlingRights[White]][White];
    key ^= castlingKeys[castlingRights[Black]][Black];
    // Index 8 stands for no en passant file, so one key of this table is always mixed in.
    key ^= enPassantKeys[enPassantFile == NoEnPassant ? 8 : enPassantFile];
    return key;
}

void Board::refresh() {
    colourMask[White] = colourMask[Black] = 0;
    for (auto& masks : pieceMask) {
        for (SquareSet& mask : masks) mask = 0;
    }
    for (int square = 0; square < 64; ++square) {
        if (colours[square] == Empty) continue;
        colourMask[colours[square]] |= squareBit(square);
        pieceMask[colours[square]][pieces[square]] |= squareBit(square);
    }
    currentKey = computePositionKey();
}

}  // namespace qev
