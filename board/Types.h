#pragma once
// Codes stored in the board's and the move's fixed-width fields.

#include <cstdint>

namespace qev {

// Piece codes index the piece tables; an empty square keeps a stale code.
inline constexpr int Pawn = 0, Knight = 1, Bishop = 2, Rook = 3, Queen = 4, King = 5;
// Colour codes; Empty marks a free square and never equals a side to move.
inline constexpr int White = 0, Black = 1, Empty = 2;
// Castling values of a move and bits of the castling rights.
inline constexpr int NoCastling = 0, KingSide = 1, QueenSide = 2;
// Never a file, so no en passant test can match it.
inline constexpr int NoEnPassant = -10;
// Ends every precalculated target list; never a square.
inline constexpr int EndOfList = 65;
static_assert(EndOfList > 63);

// A game holds at most this many plies.
inline constexpr int MaxGamePlies = 640;
// Room beyond the game for the deepest search path (full width stops at ply 99,
// the quiescence search is cut off before it passes this margin) and one trial move.
inline constexpr int HistoryCapacity = MaxGamePlies + 512;

inline constexpr int opponent(int colour) { return colour == White ? Black : White; }
inline constexpr int fileOf(int square) { return square & 7; }
inline constexpr int rankOf(int square) { return square >> 3; }

// The first square of a colour's home rank: a1 for White, a8 for Black.
inline constexpr int homeRank(int colour) { return colour == White ? 0 : 56; }

// The squares a pawn of the colour on the square captures on, the one towards the a-file and
// the one towards the h-file; -1 where the board's edge cuts one off.
struct PawnCaptureSquares {
    int towardsA;
    int towardsH;
};
inline constexpr PawnCaptureSquares pawnCaptures(int square, int colour) {
    const int rank = rankOf(square) + (colour == White ? 1 : -1);
    if (rank < 0 || rank > 7) return {-1, -1};
    const int ahead = rank * 8 + fileOf(square);
    return {fileOf(square) != 0 ? ahead - 1 : -1, fileOf(square) != 7 ? ahead + 1 : -1};
}

}  // namespace qev
