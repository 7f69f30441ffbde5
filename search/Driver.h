#pragma once
// The search driver: iterative deepening over the root search with aspiration windows,
// under a wall-clock deadline, with a report after every root search call.

#include <cstdint>
#include <functional>

#include "board/Move.h"
#include "search/Search.h"

namespace qev {

class Board;

// What a root score tells of the position's value: a call that failed low on its aspiration
// window knows only an upper bound, one that failed high only a lower bound.
enum class ScoreBound : std::uint8_t { Exact, Lower, Upper };

// What one root search call leaves for the thinking output.
struct IterationReport {
    int depth = 0;              // of this call (an abandoned call reports its own depth)
    int score = 0;              // the root score of the last completed call
    ScoreBound bound = ScoreBound::Exact;  // of that score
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
    // The line's rank when several are searched (1 is the best); 0 when only the best is.
    int multiPV = 0;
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

// What ends a search besides its clock and depth, and which root moves it considers.
struct SearchLimits {
    // Read again before every root search call, so the search's stop hook may change them
    // while it runs (a ponder hit gives a pondering search its clock).
    int timeLimit = 0;   // milliseconds from the start of the search
    int depthLimit = 0;  // the deepest iteration
    // The time the strong profile aims to spend, within timeLimit: it starts no depth it cannot
    // finish, and settles the aim after each depth by how settled the search is (TimeAim in
    // search/TimeControl.h). 0: no aim, the designed rule of searching until the deadline or the
    // depth limit.
    int softTimeLimit = 0;
    std::int64_t nodeLimit = 0;  // moves made in the whole search, checked with the clock; 0 for none
    // With 0 any mate score ends the iterations; with N only a mate in N moves or fewer that
    // the side to move gives does.
    int mateLimit = 0;
    // The best lines searched at every depth, each excluding the moves of those before it.
    int multiPV = 1;
    // The only root moves to search, legal ones; null or empty for every legal move.
    const MoveList* searchMoves = nullptr;
};

// Searches the position for the side to move. The first call always completes, whatever
// the deadline, so the move returned belongs to this position; a depth limit below 1 is 1.
// With one line and every move this is the whole of the search's behaviour; the board is
// the same before and after. The search's helper threads search beside it and are all
// stopped and joined before it returns, whatever ends it.
SearchOutcome iterativeDeepening(Search& search, Board& board, const SearchLimits& limits,
                                 const IterationReporter& report);
SearchOutcome iterativeDeepening(Search& search, Board& board, int timeLimit, int depthLimit,
                                 const IterationReporter& report);

// The number of moves to the mate a root score announces, positive when the side to move
// mates; 0 for a score that is no mate. The quiescence search and the table score every
// mate without its distance, so a mate can be nearer to the root than it counts.
int mateInMoves(int score);

// The thinking line of the console and the XBoard mode: depth, score, centiseconds and
// nodes, then the variation; flushed at once so a GUI sees it while the search goes on.
void printThinkingLine(const IterationReport& report);

}  // namespace qev
