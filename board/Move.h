#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "board/Types.h"

namespace qev {

class Board;

struct RookMove {
    int from, to;
};

// The rook's part of a castling move, by colour and side.
inline constexpr RookMove castlingRook(int colour, int castling) {
    const int home = homeRank(colour);
    return castling == KingSide ? RookMove{home + 7, home + 5} : RookMove{home, home + 3};
}

// The generator adds a pawn move's four promotions one right after another, in this order,
// and parseMove finds the chosen piece by its place here: the two change together.
inline constexpr std::array<int, 4> PromotionPieces = {Queen, Rook, Bishop, Knight};

// A flat record copied by value in every hot path; no virtual members, so it
// stays trivially copyable. from == to is the no-move value.
struct Move {
    std::int8_t to = 0;
    std::int8_t from = 0;
    std::int8_t piece = 0;
    std::int8_t colour = 0;
    std::int8_t promotion = 0;
    std::int16_t orderMark = 0;  // ordering mark; the driver's result carries its score here
    std::int8_t castling = 0;
    std::int8_t capturedPiece = 0;
    std::int8_t capturedColour = 0;
    std::uint8_t isCapture = 0;
    std::uint8_t isPromotion = 0;
    std::uint8_t givesCheck = 0;

    bool isEmpty() const { return from == to; }
    bool operator==(const Move&) const = default;
};

// The pawn an en passant capture takes (a capture whose capturedColour is Empty) stands beside
// the capturing pawn's origin.
inline constexpr int enPassantVictim(const Move& move) { return rankOf(move.from) * 8 + fileOf(move.to); }

std::string fileText(int square);
std::string rankText(int square);
std::string moveToText(const Move& move);

// Matches text against the legal moves of the board; the all-zero move when none matches.
// The promotion letter is upper case (e7e8N); no letter, or any other, chooses the queen.
Move parseMove(Board& board, std::string_view text);
// The same, but a lower-case promotion letter names its piece too (e7e8n is a knight): a move
// as a person or a GUI writes it, at the console and from xboard.
Move parseMoveEitherCase(Board& board, std::string_view text);

// The same move on the board: squares and promotion choice. The other fields may be
// stale in a stored move, so they are not compared.
bool sameMove(const Move& a, const Move& b);
// The same origin and target: enough to follow a variation whose moves were generated in
// the positions along it.
inline bool sameSquares(const Move& a, const Move& b) { return a.from == b.from && a.to == b.to; }

// The generated move of this position that is the same move as the one given (with all its
// fields as generated); the all-zero move when the position has no such move.
Move findLegalMove(Board& board, const Move& move);

}  // namespace qev
