#pragma once
// Square sets: one bit per square, a1 = bit 0, so bit n is square n. The masks are built at
// compile time from the same geometry as the board's target lists.

#include <bit>
#include <cstdint>

#include "board/Types.h"

namespace qev::squares {

using SquareSet = std::uint64_t;

inline constexpr SquareSet bitOf(int square) { return SquareSet{1} << square; }
inline constexpr SquareSet FileA = 0x0101010101010101ULL;
inline constexpr SquareSet FileH = FileA << 7;

inline constexpr int lowestSquare(SquareSet set) { return std::countr_zero(set); }

inline constexpr int squareCount(SquareSet set) { return std::popcount(set); }

// Baseline x86-64 has no popcnt instruction, and without it a count is a library call. So the
// functions that count come in two versions, and the loader picks the one the processor runs.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__) && !defined(__POPCNT__)
#define QEV_COUNTS_SQUARES __attribute__((target_clones("popcnt", "default")))
#else
#define QEV_COUNTS_SQUARES
#endif

// One file towards h (east) or towards a (west); nothing wraps round the board edge.
inline constexpr SquareSet east(SquareSet set) { return (set & ~FileH) << 1; }
inline constexpr SquareSet west(SquareSet set) { return (set & ~FileA) >> 1; }
inline constexpr SquareSet besideFiles(SquareSet set) { return east(set) | west(set); }
// Each member and every square above it (towards rank 8) or below it on its file.
inline constexpr SquareSet fillUp(SquareSet set) {
    set |= set << 8;
    set |= set << 16;
    return set | set << 32;
}
inline constexpr SquareSet fillDown(SquareSet set) {
    set |= set >> 8;
    set |= set >> 16;
    return set | set >> 32;
}

// The squares that pawns of the colour capture on.
inline constexpr SquareSet pawnAttacks(SquareSet pawns, int colour) {
    return colour == White ? ((pawns & ~FileA) << 7) | ((pawns & ~FileH) << 9)
                           : ((pawns & ~FileH) >> 7) | ((pawns & ~FileA) >> 9);
}

// Directions in the order of geometry::Rays: north, north-east, east, south-east, south,
// south-west, west, north-west.
inline constexpr int RankStep[8] = {1, 1, 0, -1, -1, -1, 0, 1};
inline constexpr int FileStep[8] = {0, 1, 1, 1, 0, -1, -1, -1};

struct MaskTables {
    SquareSet ray[8][64];  // squares along a direction up to the edge, the start excluded
    SquareSet knight[64];
    SquareSet king[64];
    SquareSet nearby[64];  // within two king steps, the square itself included
    SquareSet straight[64], diagonal[64];  // a rook's and a bishop's lines on an empty board
    // The file, the a1-h8 diagonal and the a8-h1 diagonal through a square, the square excluded.
    SquareSet file[64], risingDiagonal[64], fallingDiagonal[64];
    // Along a rank: by the occupancy of files b to g and the slider's file, the files it reaches.
    std::uint8_t rankReach[64][8];
};

inline constexpr MaskTables makeMaskTables() {
    MaskTables t{};
    constexpr int KnightRanks[8] = {2, 1, -1, -2, -2, -1, 1, 2};
    constexpr int KnightFiles[8] = {1, 2, 2, 1, -1, -2, -2, -1};
    for (int square = 0; square < 64; ++square) {
        const int rank = rankOf(square), file = fileOf(square);
        const auto onBoard = [](int r, int f) { return r >= 0 && r < 8 && f >= 0 && f < 8; };
        for (int d = 0; d < 8; ++d) {
            for (int r = rank + RankStep[d], f = file + FileStep[d]; onBoard(r, f); r += RankStep[d], f += FileStep[d])
                t.ray[d][square] |= bitOf(r * 8 + f);
            if (onBoard(rank + RankStep[d], file + FileStep[d]))
                t.king[square] |= bitOf((rank + RankStep[d]) * 8 + file + FileStep[d]);
            if (onBoard(rank + KnightRanks[d], file + KnightFiles[d]))
                t.knight[square] |= bitOf((rank + KnightRanks[d]) * 8 + file + KnightFiles[d]);
        }
        for (int d = 0; d < 8; ++d) (d % 2 == 0 ? t.straight : t.diagonal)[square] |= t.ray[d][square];
        t.file[square] = t.ray[0][square] | t.ray[4][square];
        t.risingDiagonal[square] = t.ray[1][square] | t.ray[5][square];
        t.fallingDiagonal[square] = t.ray[3][square] | t.ray[7][square];
        for (int r = rank - 2; r <= rank + 2; ++r) {
            for (int f = file - 2; f <= file + 2; ++f) {
                if (onBoard(r, f)) t.nearby[square] |= bitOf(r * 8 + f);
            }
        }
    }
    for (int inner = 0; inner < 64; ++inner) {
        const int occupied = inner << 1;
        for (int file = 0; file < 8; ++file) {
            int reach = 0;
            for (int f = file + 1; f < 8; ++f) {
                reach |= 1 << f;
                if (occupied & (1 << f)) break;
            }
            for (int f = file - 1; f >= 0; --f) {
                reach |= 1 << f;
                if (occupied & (1 << f)) break;
            }
            t.rankReach[inner][file] = static_cast<std::uint8_t>(reach);
        }
    }
    return t;
}

inline constexpr MaskTables Masks = makeMaskTables();

// The squares a slider on the square reaches along a line that crosses each rank once, up to
// and including the first member of occupied on either side. Subtracting the slider's bit
// carries up to the first blocker above it; reversing the ranks turns "below" into "above".
inline SquareSet lineAttacks(int square, SquareSet occupied, SquareSet line) {
    SquareSet forward = occupied & line;
    SquareSet reverse = __builtin_bswap64(forward);
    forward -= bitOf(square);
    reverse -= bitOf(square ^ 56);
    return (forward ^ __builtin_bswap64(reverse)) & line;
}

inline SquareSet rankAttacks(int square, SquareSet occupied) {
    const int rankShift = square & 56;
    const int inner = static_cast<int>((occupied >> (rankShift + 1)) & 63);
    return static_cast<SquareSet>(Masks.rankReach[inner][fileOf(square)]) << rankShift;
}

inline SquareSet bishopAttacks(int square, SquareSet occupied) {
    return lineAttacks(square, occupied, Masks.risingDiagonal[square]) |
           lineAttacks(square, occupied, Masks.fallingDiagonal[square]);
}

inline SquareSet rookAttacks(int square, SquareSet occupied) {
    return lineAttacks(square, occupied, Masks.file[square]) | rankAttacks(square, occupied);
}

}  // namespace qev::squares
