#include "search/TimeControl.h"

#include <algorithm>
#include <array>

namespace qev {

namespace {

// The part of the increment a move may spend on top of its share of the clock: the
// increment comes back with the move, so spending most of it costs the clock little.
constexpr long long IncrementSpent = 3, IncrementParts = 4;
constexpr int ConsoleMoveTime = 5000;
constexpr int XBoardStartDepth = 5;

// value × factor / divisor in 64 bits, truncated, clamped to a non-negative 32-bit count of
// milliseconds; the value is bounded first so the product cannot overflow either.
int clampedMilliseconds(long long value, long long factor, long long divisor) {
    const long long bound = INT64_MAX / factor;
    value = std::clamp(value, -bound, bound);
    return static_cast<int>(std::clamp<long long>(value * factor / divisor, 0, INT_MAX));
}

int clampedDepth(long long depth) { return static_cast<int>(std::clamp<long long>(depth, INT_MIN, INT_MAX)); }

// The time for a move from a clock of this many centiseconds: 14/34 of it in milliseconds,
// about 4% of what is left, so every protocol spends a clock alike.
int clockShare(long long centiseconds) { return clampedMilliseconds(centiseconds, 14, 34); }

// A UCI clock in milliseconds: the share XBoard's "time" gives, or with moves to go the
// clock shared over them and one more (a clock of a control that comes back after them is
// never spent to its end), whichever is more; plus most of the increment. Never more than
// half the clock, so a large increment on a small clock cannot lose on time, and the
// overhead comes off whatever the share is.
int uciClockTime(long long clock, long long increment, std::optional<long long> movesToGo, int moveOverhead) {
    long long share = clockShare(clock / 10);
    if (movesToGo && *movesToGo > 0) {
        share = std::max(share, clock / (std::min<long long>(*movesToGo, LLONG_MAX - 1) + 1));
    }
    long long time = share;
    if (increment > 0) {
        const long long bonus = clampedMilliseconds(increment, IncrementSpent, IncrementParts);
        time = std::min(share + bonus, std::max(share, clock / 2));
    }
    return static_cast<int>(std::clamp<long long>(time - std::max(moveOverhead, 0), 0, INT_MAX));
}

}  // namespace

namespace {

// A fixed time for a move is the move's to spend: the designed rules stop at depth 12, the
// strong ones have no depth cap and no aim short of it, so they search until it is up.
MoveLimits fixedMoveTime(int milliseconds, SearchProfile profile) {
    return {milliseconds, profile == SearchProfile::Strong ? InfiniteDepthLimit : FullDepthLimit};
}

// A clock for the whole game is shared over the moves it is taken to last still: ExpectedGameMoves
// less half the moves played, and never fewer than MinMovesLeft. Measured at 10 s + 0.1 s in
// self-play, sharing over more moves (45 less half those played, at least 20, with a reserve
// of 25 increments, or 35 with 10) lost strength however well the clock then lasted, so the
// share is the clock over 30 moves, as a clock's share has long been.
constexpr long long ExpectedGameMoves = 30, MinMovesLeft = 30;
// Kept back from such a clock with an increment, this many increments are never shared out:
// once the clock is down to them a move spends less than the increment, and the clock grows.
constexpr long long ReserveIncrements = 1;
// The part of the increment a move aims to spend on top of its share of the clock: most of it,
// as it comes back with the move.
constexpr long long StrongIncrementSpent = 3, StrongIncrementParts = 4;
// With moves to go the clock is shared over them, at most this many, and the last tenth of it is
// never planned for: a move that overruns its aim takes it, not the moves after it.
constexpr long long MovesToGoShared = 30, MovesToGoReservePercent = 10;
// The deadline: this many aims, never more than this part of the clock (a third).
constexpr long long StrongDeadlineAims = 4, StrongDeadlineClockParts = 3;

// Percent of the aim by the depths in a row the best move has stood: a new one needs the time
// to be confirmed or refuted. Cutting the aim for a move that stood long (to 55% after six
// depths) and for a large node share (below) lost strength in self-play at 10 s + 0.1 s, so a
// move that has stood a depth keeps the aim.
constexpr std::array<std::int64_t, 2> StableDepthsAim = {160, 100};
// Percent of the aim by the best move's share of the root's nodes: NodeShareBase less
// NodeShareSlope times the share: a best move that took most of them is clear, one that took
// few had rivals hard to refute. Off (slope 0) until a setting is measured to gain: 205 less
// 1.5 times the share lost strength with the stability cut above.
constexpr std::int64_t NodeShareBase = 100, NodeShareSlope = 0;
// Below this depth every root move's subtree is small and much alike (the best move's share is
// 10% to 50%), so the share is not read.
constexpr int NodeShareMinDepth = 6;
// A score that fell from the depth before by more than FallingScoreNoise (the usual wobble
// between depths) stretches the aim by FallingScoreStretch percent a centipawn beyond it, up to
// FallingScoreCap percent: the search is finding trouble and needs the time to find a way out.
// As set, a fall of more than 30 stretches it by 40%.
constexpr int FallingScoreNoise = 30, FallingScoreStretch = 40, FallingScoreCap = 40;
// The settled aim stays within these percents of the aim: no depth is too settled to be given
// some time, nor so unsettled that the next moves pay for it.
constexpr std::int64_t SettledAimMin = 40, SettledAimMax = 250;
// A depth costs about twice the one before; one that cannot end before the deadline is not begun.
constexpr std::int64_t NextDepthCost = 2;
// Percent of the settled aim after which no depth is started: it would most likely end past it.
constexpr std::int64_t AimUsedBeforeADepth = 55;

}  // namespace

MoveLimits consoleStart(SearchProfile profile) { return fixedMoveTime(ConsoleMoveTime, profile); }

MoveLimits xboardStart() { return {DepthSearchTimeLimit, XBoardStartDepth}; }

MoveLimits secondsPerMove(long long seconds, SearchProfile profile) {
    return fixedMoveTime(clampedMilliseconds(seconds, 1000, 1), profile);
}

MoveLimits millisecondsPerMove(long long milliseconds, SearchProfile profile) {
    return fixedMoveTime(clampedMilliseconds(milliseconds, 1, 1), profile);
}

MoveLimits depthPerMove(int depth) { return {DepthSearchTimeLimit, depth}; }

MoveLimits xboardClock(long long centiseconds) { return {clockShare(centiseconds), FullDepthLimit}; }

MoveLimits xboardStrongClock(long long centiseconds, long long incrementMilliseconds, std::optional<long long> movesToGo,
                             int moveNumber) {
    const long long bound = INT64_MAX / 10;
    return strongClock(std::clamp(centiseconds, -bound, bound) * 10, incrementMilliseconds, movesToGo, 0, moveNumber);
}

MoveLimits tuningMove(int moveTime, SearchProfile profile) { return fixedMoveTime(moveTime, profile); }

MoveLimits strongClock(long long clock, long long increment, std::optional<long long> movesToGo, int moveOverhead,
                       int moveNumber) {
    // No clock a game can have comes near these bounds, under which no product below overflows;
    // beyond them the limits saturate anyway.
    constexpr long long Bound = LLONG_MAX / 8;
    clock = std::clamp<long long>(clock, 0, Bound);
    increment = std::clamp<long long>(increment, 0, clock);
    const long long spentIncrement = increment * StrongIncrementSpent / StrongIncrementParts;
    long long aim;
    if (movesToGo && *movesToGo > 0) {
        const long long planned = clock / 100 * (100 - MovesToGoReservePercent) +
                                  clock % 100 * (100 - MovesToGoReservePercent) / 100;
        aim = planned / std::min(*movesToGo, MovesToGoShared) + spentIncrement;
    } else {
        const long long played = std::max(moveNumber, 1) - 1;
        const long long movesLeft = std::max(MinMovesLeft, ExpectedGameMoves - played / 2);
        const long long reserve = increment > clock / ReserveIncrements ? clock : increment * ReserveIncrements;
        aim = (clock - reserve) / movesLeft + spentIncrement;
    }
    // The overhead is the delay between the clock's reading and the move's arrival: it comes off
    // the aim and the clock before the clock's part, so no limit reaches past what it holds.
    const long long overhead = std::max(moveOverhead, 0);
    const long long deadline =
        std::min(aim * StrongDeadlineAims - overhead, std::max(clock - overhead, 0LL) / StrongDeadlineClockParts);
    const int hard = static_cast<int>(std::clamp<long long>(deadline, 0, INT_MAX));
    // An aim of 0 would mean none: it is 0 only when the clock leaves no time at all.
    const int soft = static_cast<int>(std::clamp<long long>(aim - overhead, std::min(hard, 1), hard));
    return {hard, InfiniteDepthLimit, soft};
}

std::int64_t settledAim(std::int64_t aim, const SearchSettling& settling) {
    constexpr int LastStable = static_cast<int>(StableDepthsAim.size()) - 1;
    const std::int64_t stable = StableDepthsAim[static_cast<std::size_t>(std::clamp(settling.stableDepths, 0, LastStable))];
    // Without a count of the root's nodes the share says nothing.
    std::int64_t share = 100;
    if (settling.rootNodes > 0) {
        const std::int64_t percent = std::clamp<std::int64_t>(settling.bestMoveNodes, 0, settling.rootNodes) * 100 /
                                     settling.rootNodes;
        share = NodeShareBase - NodeShareSlope * percent / 100;
    }
    const std::int64_t falling =
        100 + std::clamp(settling.scoreDrop - FallingScoreNoise, 0, FallingScoreCap / FallingScoreStretch) * FallingScoreStretch;
    const std::int64_t percent = std::clamp(stable * share * falling / 10000, SettledAimMin, SettledAimMax);
    // The aims of real clocks are far below this bound, under which the product cannot overflow.
    return std::clamp<std::int64_t>(aim, 0, INT_MAX) * percent / 100;
}

bool TimeAim::startDepth(int depth, std::int64_t elapsed, int timeLimit, int softTimeLimit) {
    if (softTimeLimit <= 0 || depth <= 1 || depth == startedDepth) return true;
    if (elapsed + NextDepthCost * lastDepthTime > timeLimit) return false;
    const std::int64_t aim = std::min<std::int64_t>(settledAim(softTimeLimit, state), timeLimit);
    if (elapsed >= aim * AimUsedBeforeADepth / 100) return false;
    startedDepth = depth;
    depthStart = elapsed;
    return true;
}

void TimeAim::completed(int depth, const Move& best, int score, std::int64_t rootNodes, std::int64_t bestMoveNodes,
                        std::int64_t elapsed) {
    if (depth != completedDepth) {
        previousBest = depthBest;
        previousScore = depthScore;
        previousStable = state.stableDepths;
        completedDepth = depth;
    }
    const bool kept = depth > 1 && sameMove(best, previousBest);
    const bool shareCounts = depth >= NodeShareMinDepth;
    state = {kept ? previousStable + 1 : 0, depth > 1 ? previousScore - score : 0, shareCounts ? bestMoveNodes : 0,
             shareCounts ? rootNodes : 0};
    depthBest = best;
    depthScore = score;
    lastDepthTime = elapsed - depthStart;
}

bool UciGo::takesNumber(std::string_view word) {
    return word == "wtime" || word == "btime" || word == "winc" || word == "binc" || word == "movestogo" ||
           word == "movetime" || word == "depth" || word == "nodes" || word == "mate";
}

bool UciGo::set(std::string_view word, long long value) {
    std::optional<long long>* field = word == "wtime"       ? &time[White]
                                      : word == "btime"     ? &time[Black]
                                      : word == "winc"      ? &increment[White]
                                      : word == "binc"      ? &increment[Black]
                                      : word == "movestogo" ? &movesToGo
                                      : word == "movetime"  ? &moveTime
                                      : word == "depth"     ? &depth
                                      : word == "nodes"     ? &nodes
                                      : word == "mate"      ? &mate
                                                            : nullptr;
    if (field == nullptr) return false;
    *field = value;
    limited = true;
    return true;
}

int UciGo::mateLimit() const { return mate && *mate > 0 ? clampedDepth(*mate) : 0; }

MoveLimits UciGo::pondering() const { return {InfiniteTimeLimit, depth ? clampedDepth(*depth) : InfiniteDepthLimit}; }

MoveLimits UciGo::limits(int side, int moveOverhead, SearchProfile profile, int moveNumber) const {
    // A node or mate limit ends the search by itself, so neither a clock nor a depth is needed.
    const bool endsBySearch = nodeLimit() > 0 || mateLimit() > 0;
    if (profile == SearchProfile::Strong && !awaitsStop()) {
        MoveLimits strong;
        if (moveTime) strong = fixedMoveTime(clampedMilliseconds(*moveTime, 1, 1), profile);
        else if (time[side])
            strong = strongClock(*time[side], increment[side].value_or(0), movesToGo, moveOverhead, moveNumber);
        // A clock, however short, is the strong profile's to share; a move time of 0 or less is
        // no limit it knows.
        if (moveTime ? strong.timeLimit > 0 : time[side].has_value()) {
            if (depth) strong.depthLimit = clampedDepth(*depth);
            return strong;
        }
    }
    MoveLimits result;
    result.depthLimit = depth ? clampedDepth(*depth) : endsBySearch || awaitsStop() ? InfiniteDepthLimit : FullDepthLimit;
    if (awaitsStop()) result.timeLimit = InfiniteTimeLimit;
    else if (moveTime) result.timeLimit = clampedMilliseconds(*moveTime, 1, 1);
    else if (time[side]) result.timeLimit = uciClockTime(*time[side], increment[side].value_or(0), movesToGo, moveOverhead);
    // A depth keeps its three minutes whatever else is given: a mate or node limit beside it
    // may never be reached (a mate in N that is not there, a depth that explodes).
    else result.timeLimit = endsBySearch && !depth ? InfiniteTimeLimit : DepthSearchTimeLimit;
    return result;
}

}  // namespace qev
