#pragma once
// The rules each profile's search follows, as compile-time values: the one search reads them
// with `if constexpr`, so the designed profile pays nothing for what the strong one adds.

namespace qev {

// A build may leave techniques out of the strong profile to measure what each is worth:
// -DQEV_STRONG_WITHOUT=<bits>, one bit a technique, in the order of StrongRules below; a bit keeps
// its meaning when its technique goes, so that measurements name the same builds.
#ifndef QEV_STRONG_WITHOUT
#define QEV_STRONG_WITHOUT 0
#endif

struct DesignedRules {
    static constexpr bool strong = false;
    static constexpr bool lateMoveReductions = false;
    static constexpr bool reverseFutility = false;
    static constexpr bool futility = false;
    static constexpr bool lateMovePruning = false;
    static constexpr bool exchangePruning = false;
    static constexpr bool nullMoveVerification = false;
    static constexpr bool exchangePruningInSearch = false;
    static constexpr bool historyReductions = false;
    static constexpr bool singularExtension = false;
    static constexpr bool internalIterativeReduction = false;
};

struct StrongRules {
    static constexpr bool strong = true;
    static constexpr bool lateMoveReductions = (QEV_STRONG_WITHOUT & 1) == 0;
    static constexpr bool reverseFutility = (QEV_STRONG_WITHOUT & 2) == 0;
    static constexpr bool futility = (QEV_STRONG_WITHOUT & 4) == 0;
    static constexpr bool lateMovePruning = (QEV_STRONG_WITHOUT & 8) == 0;
    // Losing captures left out of the quiescence search.
    static constexpr bool exchangePruning = (QEV_STRONG_WITHOUT & 16) == 0;
    static constexpr bool nullMoveVerification = (QEV_STRONG_WITHOUT & 32) == 0;
    // Near the frontier, moves that lose material by exchange are not searched.
    static constexpr bool exchangePruningInSearch = (QEV_STRONG_WITHOUT & 64) == 0;
    // (128 was the continuation history, measured and taken out.)
    // Late moves with good history are reduced less, those with bad history more.
    static constexpr bool historyReductions = (QEV_STRONG_WITHOUT & 256) == 0;
    // The table's move is searched a ply deeper when every other move falls well short of it.
    static constexpr bool singularExtension = (QEV_STRONG_WITHOUT & 512) == 0;
    // A node with no table move is searched a ply shallower: its order is a guess.
    static constexpr bool internalIterativeReduction = (QEV_STRONG_WITHOUT & 1024) == 0;
    // (2048 was "improving" in the margins and reductions, measured and taken out.)
};

}  // namespace qev
