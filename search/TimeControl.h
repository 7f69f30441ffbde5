#pragma once
// The one home of the rules that turn a command or a clock into the limits of one search:
// the console's, XBoard's, UCI's and the tuning tools' moves each make one call here.

#include <climits>
#include <cstdint>
#include <optional>
#include <string_view>

#include "search/Search.h"
#include "search/SearchProfile.h"

namespace qev {

// The limits of one search: milliseconds for the whole search and the deepest iteration.
struct MoveLimits {
    int timeLimit = 0;
    int depthLimit = 0;
    // The strong profile's aim within timeLimit (see SearchLimits); 0 for the designed rules.
    int softTimeLimit = 0;
    bool operator==(const MoveLimits&) const = default;
};

// The deepest iteration of a timed search: the console's default, "st", the XBoard clock and the tools.
inline constexpr int FullDepthLimit = 12;
// The time a depth-limited search may take: three minutes.
inline constexpr int DepthSearchTimeLimit = 180000;
// A search that only "stop" ends: a deadline no session reaches (about 24 days), and
// iterations up to the deepest the variation table holds.
inline constexpr int InfiniteTimeLimit = INT_MAX;
inline constexpr int InfiniteDepthLimit = MaxPly - 1;

// Milliseconds per move of the tuning tools' games.
inline constexpr int TestMoveTime = 2000;
inline constexpr int EvolutionMoveTime = 3000;

// Every timed search of the designed profile stops at depth 12; the strong profile's has no
// depth cap, and searches a fixed move time to its end.

// The console at start-up: 5 seconds a move, depth 12.
MoveLimits consoleStart(SearchProfile profile = SearchProfile::Designed);
// XBoard mode at start-up: depth 5, at most three minutes.
MoveLimits xboardStart();
// "st n" of the console and XBoard: n seconds a move, depth 12.
MoveLimits secondsPerMove(long long seconds, SearchProfile profile = SearchProfile::Designed);
// XBoard's "st" with a fraction of a second (st 0.5): that many milliseconds a move, depth 12.
MoveLimits millisecondsPerMove(long long milliseconds, SearchProfile profile = SearchProfile::Designed);
// "sd n" of the console and XBoard: depth n, at most three minutes.
MoveLimits depthPerMove(int depth);
// XBoard's "time N", the engine's clock in centiseconds: 14/34 of it in milliseconds
// (about 4% of what is left), depth 12.
MoveLimits xboardClock(long long centiseconds);
// The same clock for the strong profile, with the increment of XBoard's "level", the moves
// still to play before the clock is filled up again (none for a clock of the whole game) and
// the number of the move to be played.
MoveLimits xboardStrongClock(long long centiseconds, long long incrementMilliseconds, std::optional<long long> movesToGo,
                             int moveNumber);
// A move of a tuning game: its move time, depth 12.
MoveLimits tuningMove(int moveTime, SearchProfile profile = SearchProfile::Designed);

// The strong profile's share of a clock of milliseconds at the move numbered moveNumber: as its
// aim, the clock spread over the moves to go (or those a game of that length is likely still to
// last, keeping a reserve of increments for the endgame) and part of the increment; as its
// deadline up to four aims, never more than a third of the clock. The overhead comes off both.
MoveLimits strongClock(long long clock, long long increment, std::optional<long long> movesToGo, int moveOverhead,
                       int moveNumber);

// How settled the strong search is after a completed depth: what stretches or shrinks its aim.
struct SearchSettling {
    int stableDepths = 0;            // depths in a row that kept the best move (0: new at this depth)
    int scoreDrop = 0;               // how far the score fell from the depth before (below 0: it rose)
    std::int64_t bestMoveNodes = 0;  // the moves the best move's subtree took at the root
    std::int64_t rootNodes = 0;      // and those every root move took
    bool operator==(const SearchSettling&) const = default;
};

// The strong profile's soft limit after a completed depth: the aim shrunk for a best move that
// has stood for several depths and took most of the root's nodes, stretched for a new best move,
// a best move that took few of them, and a falling score.
std::int64_t settledAim(std::int64_t aim, const SearchSettling& settling);

// The strong profile's use of its time within one search: which depths it starts. The caller
// reads the clock and gives the milliseconds since the search began, and the limits, which a
// ponder hit may change while the search runs.
class TimeAim {
public:
    // Whether a depth may start now: always the first, and each one again after a failed
    // aspiration call; a new one only within the settled aim and when it can end before the
    // deadline. Without an aim (softTimeLimit 0) every depth may.
    bool startDepth(int depth, std::int64_t elapsed, int timeLimit, int softTimeLimit);
    // A completed call of the best line at this depth, its best move and score, the root's
    // moves and those of the best move's subtree.
    void completed(int depth, const Move& best, int score, std::int64_t rootNodes, std::int64_t bestMoveNodes,
                   std::int64_t elapsed);
    const SearchSettling& settling() const { return state; }

private:
    int startedDepth = 1;
    std::int64_t depthStart = 0;
    std::int64_t lastDepthTime = 0;
    // The depth of the last completed call and what the depth before it left: a call searched
    // again at the same depth is measured against that depth before.
    int completedDepth = 0;
    Move depthBest, previousBest;
    int depthScore = 0, previousScore = 0, previousStable = 0;
    SearchSettling state;
};

// The limits of a UCI "go", set word by word as the command gives them.
struct UciGo {
    std::optional<long long> time[2], increment[2], movesToGo, moveTime, depth, nodes, mate;
    bool infinite = false;
    bool limited = false;  // any word besides "infinite" and "ponder"; a bare go waits for "stop"

    // The go words that take a number: wtime btime winc binc movestogo movetime depth nodes mate.
    static bool takesNumber(std::string_view word);
    // Takes the number of such a word; false for any other word.
    bool set(std::string_view word, long long value);
    // A word the search does not know: the go still ends by itself.
    void setUnknown() { limited = true; }

    // The time and depth of the search for the side to move, with moveOverhead milliseconds
    // kept back from a share of the clock for the GUI's and the pipe's delay.
    // The strong profile's clock also reads the number of the move to be played.
    MoveLimits limits(int side, int moveOverhead, SearchProfile profile = SearchProfile::Designed,
                      int moveNumber = 1) const;
    // The limits of "go ponder": no clock, and the depth only if the go gives one.
    MoveLimits pondering() const;
    // Only "stop" may end the answer: "infinite", or a go without any limit.
    bool awaitsStop() const { return infinite || !limited; }
    // Moves counted in the whole search after which it stops; 0 for none.
    std::int64_t nodeLimit() const { return nodes.value_or(0) > 0 ? *nodes : 0; }
    // The search ends once it has proved a mate in this many moves or fewer; 0 for none.
    int mateLimit() const;
};

}  // namespace qev
