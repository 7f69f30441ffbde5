#pragma once
// Constants and piece-square tables shared by the evaluation and its reference definition.

#include <cstdint>

namespace qev::tables {

// A colour plays the endgame once its opponent keeps no more than this in pieces (king included).
inline constexpr int EndgameMaterial = 1000;
// Below this many plies of history the knight's closeness to enemy pieces weighs less.
inline constexpr int EarlyPlies = 20;
// The enemy's full set of pieces (with the queen); king safety is scaled by the share that is left.
inline constexpr long long FullPieceMaterial = 3100;

// Prime factors of the attack products; the rook's 9 shares the pawn's 3 on purpose,
// so the divisibility tests treat a rook attacker like a pawn.
inline constexpr std::uint64_t PawnFactor = 3, KnightFactor = 5, BishopFactor = 7, RookFactor = 9,
                               QueenFactor = 11, KingFactor = 13;

// rearPawnRank of a file without a pawn of the colour: the rank a pawn of that colour never
// stands on, so the file reads as free of it (each table also has an empty file beyond each edge).
inline constexpr int NoWhitePawnRank = 7, NoBlackPawnRank = 0;

// Piece-square tables from White's side, a1 first; a Black piece reads the mirrored square.

// Ranks 1 and 8 are never read.
inline constexpr int PawnTable[64] = {
    0, 0,  0,  0,   0,   0,   0,   0,    //
    0, 0,  0,  -40, -40, 0,   0,   0,    //
    1, 2,  3,  -10, -10, 3,   2,   1,    //
    2, 4,  6,  8,   8,   6,   4,   2,    //
    3, 6,  9,  20,  20,  -10, -10, -10,  //
    4, 8,  12, 18,  18,  -10, 20,  -10,  //
    5, 10, 15, 16,  16,  20,  -10, 20,   //
    0, 0,  0,  0,   0,   0,   0,   0,    //
};

inline constexpr int KnightTable[64] = {
    -10, -30, -10, -10, -10, -10, -30, -10,  //
    -10, 0,   0,   0,   0,   0,   0,   -10,  //
    -10, 0,   5,   5,   5,   5,   0,   -10,  //
    -10, 0,   5,   10,  10,  5,   0,   -10,  //
    -10, 0,   10,  20,  20,  10,  0,   -10,  //
    -10, 0,   5,   5,   5,   5,   0,   -10,  //
    -10, 0,   0,   0,   0,   0,   0,   -10,  //
    -10, -10, -10, -10, -10, -10, -10, -10,  //
};

inline constexpr int BishopTable[64] = {
    -10, -10, -20, -10, -10, -20, -10, -10,  //
    -10, 0,   0,   0,   0,   0,   0,   -10,  //
    -10, 0,   5,   5,   5,   5,   0,   -10,  //
    -10, 0,   5,   10,  10,  5,   0,   -10,  //
    -10, 0,   5,   10,  10,  5,   0,   -10,  //
    -10, 0,   5,   5,   5,   5,   0,   -10,  //
    -10, 0,   0,   0,   0,   0,   0,   -10,  //
    -10, -10, -10, -10, -10, -10, -10, -10,  //
};

// The castled corners are safe, the open board is not.
inline constexpr int KingMiddlegameTable[64] = {
    0,   20,  40,  -20, 0,   -20, 40,  20,   //
    -20, -20, -20, -20, -20, -20, -20, -20,  //
    -40, -40, -40, -40, -40, -40, -40, -40,  //
    -40, -40, -40, -40, -40, -40, -40, -40,  //
    -40, -40, -40, -40, -40, -40, -40, -40,  //
    -40, -40, -40, -40, -40, -40, -40, -40,  //
    -40, -40, -40, -40, -40, -40, -40, -40,  //
    -40, -40, -40, -40, -40, -40, -40, -40,  //
};

// Draws the king to the centre once the enemy pieces are gone.
inline constexpr int KingEndgameTable[64] = {
    0,  10, 20, 30, 30, 20, 10, 0,   //
    10, 20, 30, 40, 40, 30, 20, 10,  //
    20, 30, 40, 50, 50, 40, 30, 20,  //
    30, 40, 50, 60, 60, 50, 40, 30,  //
    30, 40, 50, 60, 60, 50, 40, 30,  //
    20, 30, 40, 50, 50, 40, 30, 20,  //
    10, 20, 30, 40, 40, 30, 20, 10,  //
    0,  10, 20, 30, 30, 20, 10, 0,   //
};

}  // namespace qev::tables
