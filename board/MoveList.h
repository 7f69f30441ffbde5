#pragma once

#include "board/Move.h"

namespace qev {

// No legal position has more than 218 moves; 256 leaves room for every one.
inline constexpr int MoveListCapacity = 256;

struct MoveList {
    // The moves are left unwritten until generated: nothing reads past count, and clearing
    // 256 records per node cost more than generating the moves.
    MoveList() {}

    union {
        Move moves[MoveListCapacity];
    };
    int count = 0;
};

}  // namespace qev
