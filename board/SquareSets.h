#pragma once
// Sets of squares as 64-bit masks (bit n = square n) and the fixed tables that answer
// attack questions with a few mask operations instead of square walks.

#include <array>
#include <bit>
#include <cstdint>

#include "board/Types.h"

namespace qev {

using SquareSet = std::uint64_t;

inline constexpr SquareSet squareBit(int square) { return SquareSet{1} << square; }
// The lowest square of a non-empty set; iterating with popLowest visits squares in increasing order.
inline int lowestSquare(SquareSet set) { return std::countr_zero(set); }
inline int highestSquare(SquareSet set) { return 63 - std::countl_zero(set); }
inline int popLowest(SquareSet& set) {
    const int square = lowestSquare(set);
    set &= set - 1;
    return square;
}
inline int popHighest(SquareSet& set) {
    const int square = highestSquare(set);
    set ^= squareBit(square);
    return square;
}
inline bool hasOneSquare(SquareSet set) { return set != 0 && (set & (set - 1)) == 0; }

namespace squaresets {

// Directions clockwise from north, in the order of the board's rays; the even ones are
// straight, the odd ones diagonal.
inline constexpr int North = 0, NorthEast = 1, East = 2, SouthEast = 3, South = 4, SouthWest = 5, West = 6,
                     NorthWest = 7;
inline constexpr int FileSteps[8] = {0, 1, 1, 1, 0, -1, -1, -1};
inline constexpr int RankSteps[8] = {1, 1, 0, -1, -1, -1, 0, 1};

// North, north-east, east and north-west step to higher squares, the others to lower.
constexpr bool isUpward(int direction) {
    return direction == North || direction == NorthEast || direction == East || direction == NorthWest;
}

constexpr bool onBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// The squares reached from a square by the given steps that stay on the board.
template <int N>
constexpr std::array<SquareSet, 64> stepTable(const int (&fileSteps)[N], const int (&rankSteps)[N]) {
    std::array<SquareSet, 64> table{};
    for (int square = 0; square < 64; ++square) {
        for (int i = 0; i < N; ++i) {
            const int file = fileOf(square) + fileSteps[i], rank = rankOf(square) + rankSteps[i];
            if (onBoard(file, rank)) table[square] |= squareBit(rank * 8 + file);
        }
    }
    return table;
}

constexpr std::array<std::array<SquareSet, 64>, 8> rayTable() {
    std::array<std::array<SquareSet, 64>, 8> table{};
    for (int direction = 0; direction < 8; ++direction) {
        for (int square = 0; square < 64; ++square) {
            int file = fileOf(square) + FileSteps[direction], rank = rankOf(square) + RankSteps[direction];
            for (; onBoard(file, rank); file += FileSteps[direction], rank += RankSteps[direction]) {
                table[direction][square] |= squareBit(rank * 8 + file);
            }
        }
    }
    return table;
}

inline constexpr int KnightFileSteps[8] = {1, 2, 2, 1, -1, -2, -2, -1};
inline constexpr int KnightRankSteps[8] = {2, 1, -1, -2, -2, -1, 1, 2};

}  // namespace squaresets

// Every square a piece reaches on an empty board, by direction and square.
inline constexpr std::array<std::array<SquareSet, 64>, 8> Rays = squaresets::rayTable();
inline constexpr std::array<SquareSet, 64> KnightAttacks =
    squaresets::stepTable(squaresets::KnightFileSteps, squaresets::KnightRankSteps);
inline constexpr std::array<SquareSet, 64> KingAttacks =
    squaresets::stepTable(squaresets::FileSteps, squaresets::RankSteps);
namespace squaresets {

constexpr std::array<std::array<SquareSet, 64>, 2> pawnAttackTable() {
    std::array<std::array<SquareSet, 64>, 2> table{};
    for (int colour = White; colour <= Black; ++colour) {
        for (int square = 0; square < 64; ++square) {
            const PawnCaptureSquares captures = pawnCaptures(square, colour);
            for (const int target : {captures.towardsA, captures.towardsH}) {
                if (target >= 0) table[colour][square] |= squareBit(target);
            }
        }
    }
    return table;
}

}  // namespace squaresets

// The squares a pawn of each colour attacks from a square; by symmetry also the squares
// from which a pawn of the other colour attacks it.
inline constexpr std::array<std::array<SquareSet, 64>, 2> PawnAttacks = squaresets::pawnAttackTable();

// The squares that the pawns of a set attack, all at once: the same squares as PawnAttacks.
inline constexpr SquareSet pawnAttackSet(SquareSet pawns, int colour) {
    constexpr SquareSet FileA = 0x0101010101010101ULL, FileH = FileA << 7;
    return colour == White ? ((pawns & ~FileA) << 7) | ((pawns & ~FileH) << 9)
                           : ((pawns & ~FileH) >> 7) | ((pawns & ~FileA) >> 9);
}

namespace squaresets {

constexpr std::array<SquareSet, 64> unionOfRays(int first) {
    std::array<SquareSet, 64> table{};
    for (int square = 0; square < 64; ++square) {
        for (int direction = first; direction < 8; direction += 2) table[square] |= Rays[direction][square];
    }
    return table;
}

// Tables indexed by two squares: 64 x 64 masks.
using PairTable = std::array<std::array<SquareSet, 64>, 64>;

// The squares strictly between two squares on one line; empty when they share none.
constexpr PairTable betweenTable() {
    PairTable table{};
    for (int from = 0; from < 64; ++from) {
        for (int direction = 0; direction < 8; ++direction) {
            SquareSet passed = 0;
            int file = fileOf(from) + FileSteps[direction], rank = rankOf(from) + RankSteps[direction];
            for (; onBoard(file, rank); file += FileSteps[direction], rank += RankSteps[direction]) {
                table[from][rank * 8 + file] = passed;
                passed |= squareBit(rank * 8 + file);
            }
        }
    }
    return table;
}

// The whole line through two squares, edge to edge; empty when they share none.
constexpr PairTable lineTable() {
    PairTable table{};
    for (int from = 0; from < 64; ++from) {
        for (int direction = 0; direction < 4; ++direction) {
            const SquareSet line = Rays[direction][from] | Rays[direction + 4][from] | squareBit(from);
            for (SquareSet rest = Rays[direction][from] | Rays[direction + 4][from]; rest != 0; rest &= rest - 1) {
                table[from][std::countr_zero(rest)] = line;
            }
        }
    }
    return table;
}

}  // namespace squaresets

inline constexpr std::array<SquareSet, 64> StraightRays = squaresets::unionOfRays(0);
inline constexpr std::array<SquareSet, 64> DiagonalRays = squaresets::unionOfRays(1);
inline constexpr squaresets::PairTable Between = squaresets::betweenTable();
inline constexpr squaresets::PairTable Line = squaresets::lineTable();

// The squares a slider reaches along one ray: up to and including the first occupied one.
// A ray seen from the square it ends on is empty (h8 for the upward rays, a1 for the others),
// so an unblocked ray needs no branch.
inline SquareSet rayAttacks(int direction, int square, SquareSet occupied) {
    const SquareSet ray = Rays[direction][square];
    const SquareSet blockers = ray & occupied;
    const int nearest =
        squaresets::isUpward(direction) ? lowestSquare(blockers | squareBit(63)) : highestSquare(blockers | 1);
    return ray ^ Rays[direction][nearest];
}

namespace squaresets {

// Along a rank, by the occupancy of files b to g and the slider's file: the files it reaches.
constexpr std::array<std::array<std::uint8_t, 8>, 64> rankReachTable() {
    std::array<std::array<std::uint8_t, 8>, 64> table{};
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
            table[inner][file] = static_cast<std::uint8_t>(reach);
        }
    }
    return table;
}

// Both rays of a line through each square, the square excluded.
constexpr std::array<SquareSet, 64> lineThrough(int direction) {
    std::array<SquareSet, 64> table{};
    for (int square = 0; square < 64; ++square) table[square] = Rays[direction][square] | Rays[direction + 4][square];
    return table;
}

inline constexpr auto RankReach = rankReachTable();
inline constexpr auto Files = lineThrough(North);
inline constexpr auto RisingDiagonals = lineThrough(NorthEast);
inline constexpr auto FallingDiagonals = lineThrough(SouthEast);

// The squares a slider reaches along a line that crosses each rank once, up to and including
// the first occupied square on either side. Subtracting the slider's bit carries up to the
// first blocker above it; reversing the ranks turns "below" into "above".
inline SquareSet lineAttacks(int square, SquareSet occupied, SquareSet line) {
    SquareSet forward = occupied & line;
    SquareSet reverse = __builtin_bswap64(forward);
    forward -= squareBit(square);
    reverse -= squareBit(square ^ 56);
    return (forward ^ __builtin_bswap64(reverse)) & line;
}

inline SquareSet rankAttacks(int square, SquareSet occupied) {
    const int rankShift = square & 56;
    const int inner = static_cast<int>((occupied >> (rankShift + 1)) & 63);
    return static_cast<SquareSet>(RankReach[inner][fileOf(square)]) << rankShift;
}

}  // namespace squaresets

// The squares a slider reaches: up to and including the first occupied square each way.
// Whole lines at once, cheaper than four rays.
inline SquareSet rookAttacks(int square, SquareSet occupied) {
    using namespace squaresets;
    return lineAttacks(square, occupied, Files[square]) | rankAttacks(square, occupied);
}

inline SquareSet bishopAttacks(int square, SquareSet occupied) {
    using namespace squaresets;
    return lineAttacks(square, occupied, RisingDiagonals[square]) |
           lineAttacks(square, occupied, FallingDiagonals[square]);
}

}  // namespace qev
