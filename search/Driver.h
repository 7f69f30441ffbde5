#pragma once
// The search driver: iterative deepening over the root search with aspiration windows,
// under a wall-clock deadline, with a report after every root search call.

#include <cstdint>
#include <functional>

#include "board/Move.h"
#include "search/Search.h"

namespace qev {

class Board;

// What one root search call leaves for the thinking output.
struct IterationReport {
    int depth = 0;              // of this call (an abandoned call reports its own depth)
    int score = 0;              // the root score of the last completed call
    std::int64_t elapsed = 0;   // milliseconds since the search began
    std::int64_t nodes = 0;     // moves made during this call
    // Moves made by every thread of the search since it began (with one thread, the sum of
    // nodes over the calls so far): what a GUI shows as the search's nodes.
    std::int64_t allThreadsNodes = 0;
    int maxPly = 0;             // the deepest ply this call reached
    // The variation of the last completed call as far as it plays from the root; its first
    // move is the move the search returns, and it is empty when there is none.
    const Move* line = nullptr;
    int lineLength = 0;
};
using IterationReporter = std::function<void(const IterationReport&)>;

struct SearchOutcome {
    // The move to play, its root score in orderMark; the empty move (with the root's
    // score) when the side to move has no legal move.
    Move move;
    int depth = 0;         // the depth of the last iteration
    int maxPly = 0;        // the deepest ply of the last call
    bool aborted = false;  // the deadline ended the search
    bool hasLegalMove = false;
};

// Searches the position for the side to move. The first call always completes, whatever
// the deadline, so the move returned belongs to this position; a depth limit below 1 is 1.
// The board is the same before and after. The search's helper threads search beside it
// and are all stopped and joined before it returns, whatever ends it.
SearchOutcome iterativeDeepening(Search& search, Board& board, int timeLimit, int depthLimit,
                                 const IterationReporter& report);

// The thinking line of the console and the XBoard mode: depth, score, centiseconds and
// nodes, then the variation; flushed at once so a GUI sees it while the search goes on.
void printThinkingLine(const IterationReport& report);

}  // namespace qev
