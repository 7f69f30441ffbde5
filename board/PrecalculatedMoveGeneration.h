#pragma once

#include <array>

#include "board/Types.h"

namespace qev {

// A row holds up to 8 targets and always one more EndOfList, so a walker
// stops inside the row even when all 8 entries are targets.
using TargetList = std::array<int, 9>;
using TargetTable = std::array<TargetList, 64>;

class PrecalculatedMoveGeneration {
public:
    PrecalculatedMoveGeneration();
    virtual ~PrecalculatedMoveGeneration() = default;

    TargetTable north, south, east, west;
    TargetTable northEast, southEast, southWest, northWest;
    TargetTable kingTargets, knightTargets;

    // The eight rays of a square clockwise from north: N, NE, E, SE, S, SW, W, NW.
    void allRays(int square, const int* (&rays)[8]) const {
        rays[0] = north[square].data();
        rays[1] = northEast[square].data();
        rays[2] = east[square].data();
        rays[3] = southEast[square].data();
        rays[4] = south[square].data();
        rays[5] = southWest[square].data();
        rays[6] = west[square].data();
        rays[7] = northWest[square].data();
    }
};

}  // namespace qev
