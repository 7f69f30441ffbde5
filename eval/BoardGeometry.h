#pragma once
// Square geometry shared by the evaluation's term files.

#include <cstdlib>

#include "board/PrecalculatedMoveGeneration.h"
#include "board/Types.h"

namespace qev::geometry {

struct Ray {
    TargetTable PrecalculatedMoveGeneration::*table;
    bool diagonal;
};

// Clockwise from north, so the direction from a to b and back are four entries apart.
inline constexpr Ray Rays[8] = {
    {&PrecalculatedMoveGeneration::north, false},     {&PrecalculatedMoveGeneration::northEast, true},
    {&PrecalculatedMoveGeneration::east, false},      {&PrecalculatedMoveGeneration::southEast, true},
    {&PrecalculatedMoveGeneration::south, false},     {&PrecalculatedMoveGeneration::southWest, true},
    {&PrecalculatedMoveGeneration::west, false},      {&PrecalculatedMoveGeneration::northWest, true},
};
inline constexpr int NoDirection = -1;

// Index into Rays of the line from one square to another, or NoDirection when no queen line joins them.
inline int directionBetween(int from, int to) {
    const int ranks = rankOf(to) - rankOf(from);
    const int files = fileOf(to) - fileOf(from);
    if (files == 0) return ranks > 0 ? 0 : ranks < 0 ? 4 : NoDirection;
    if (ranks == 0) return files > 0 ? 2 : 6;
    if (ranks == files) return ranks > 0 ? 1 : 5;
    if (ranks == -files) return ranks > 0 ? 7 : 3;
    return NoDirection;
}

// King steps between two squares.
inline int distance(int a, int b) {
    const int ranks = std::abs(rankOf(a) - rankOf(b));
    const int files = std::abs(fileOf(a) - fileOf(b));
    return ranks > files ? ranks : files;
}

// The square as seen from the colour's own side: what its piece-square entries are indexed by.
inline constexpr int relativeSquare(int square, int colour) { return colour == White ? square : square ^ 56; }
// A rank counted from the colour's own back rank.
inline constexpr int relativeRank(int rank, int colour) { return colour == White ? rank : 7 - rank; }

}  // namespace qev::geometry
