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
};

}  // namespace qev
