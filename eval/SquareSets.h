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

// Without the popcnt instruction the library call is slower than this sum of bit fields.
inline constexpr int squareCount(SquareSet set) {
#if defined(__POPCNT__)
    return std::popcount(set);
#else
    set -= (set >> 1) & 0x5555555555555555ULL;
    set = (set & 0x3333333333333333ULL) + ((set >> 2) & 0x3333333333333333ULL);
    set = (set + (set >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((set * 0x0101010101010101ULL) >> 56);
#endif
}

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
// south-west, west, north-west. North, north-east, east and north-west raise the square number.
inline constexpr int RankStep[8] = {1, 1, 0, -1, -1, -1, 0, 1};
inline constexpr int FileStep[8] = {0, 1, 1, 1, 0, -1, -1, -1};
inline constexpr bool Rising[8] = {true, true, true, false, false, false, false, true};

struct MaskTables {
    SquareSet ray[8][64];  // squares along a direction up to the edge, the start excluded
    SquareSet knight[64];
    SquareSet king[64];
    SquareSet nearby[64];  // within two king steps, the square itself included
    SquareSet straight[64], diagonal[64];  // a rook's and a bishop's lines on an empty board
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
        for (int r = rank - 2; r <= rank + 2; ++r) {
            for (int f = file - 2; f <= file + 2; ++f) {
                if (onBoard(r, f)) t.nearby[square] |= bitOf(r * 8 + f);
            }
        }
    }
    return t;
}

inline constexpr MaskTables Masks = makeMaskTables();

// The squares a slider on the square reaches in one direction, up to and including the first
// member of occupied. The far end of a ray has an empty ray beyond it, so a sentinel bit there
// needs no test for an empty set of blockers.
template <int Direction>
inline SquareSet rayAttacks(int square, SquareSet occupied) {
    const SquareSet ray = Masks.ray[Direction][square];
    const SquareSet blockers = ray & occupied;
    const int first = Rising[Direction] ? std::countr_zero(blockers | bitOf(63)) : 63 - std::countl_zero(blockers | 1);
    return ray ^ Masks.ray[Direction][first];
}

inline SquareSet bishopAttacks(int square, SquareSet occupied) {
    return rayAttacks<1>(square, occupied) | rayAttacks<3>(square, occupied) | rayAttacks<5>(square, occupied) |
           rayAttacks<7>(square, occupied);
}

inline SquareSet rookAttacks(int square, SquareSet occupied) {
    return rayAttacks<0>(square, occupied) | rayAttacks<2>(square, occupied) | rayAttacks<4>(square, occupied) |
           rayAttacks<6>(square, occupied);
}

}  // namespace qev::squares
