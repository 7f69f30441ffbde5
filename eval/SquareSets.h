#pragma once
// What the evaluation adds to the board's square sets: counting, shifts along ranks and
// files, and the squares near a square.

#include <bit>
#include <cstdint>

#include "board/SquareSets.h"
#include "board/Types.h"

namespace qev::squares {

inline constexpr SquareSet FileA = 0x0101010101010101ULL;
inline constexpr SquareSet FileH = FileA << 7;

inline constexpr int squareCount(SquareSet set) { return std::popcount(set); }

// Baseline x86-64 has no popcnt instruction, and without it a count is a library call. So the
// functions that count come in two versions, and the loader picks the one the processor runs.
// Not under ThreadSanitizer, whose runtime is not up yet when the loader runs the pickers.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__) && !defined(__POPCNT__) && \
    !defined(__SANITIZE_THREAD__)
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

// Within two king steps of a square, the square itself included.
constexpr std::array<SquareSet, 64> nearbyTable() {
    std::array<SquareSet, 64> table{};
    for (int square = 0; square < 64; ++square) {
        for (int rank = rankOf(square) - 2; rank <= rankOf(square) + 2; ++rank) {
            for (int file = fileOf(square) - 2; file <= fileOf(square) + 2; ++file) {
                if (rank >= 0 && rank < 8 && file >= 0 && file < 8) table[square] |= squareBit(rank * 8 + file);
            }
        }
    }
    return table;
}
inline constexpr std::array<SquareSet, 64> Nearby = nearbyTable();

}  // namespace qev::squares
