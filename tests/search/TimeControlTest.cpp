#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/Move.h"
#include "board/Types.h"
#include "search/TimeControl.h"

namespace qev {
namespace {

// XBoard's clock counts centiseconds while the limit is in milliseconds, and the share is taken of
// the bare number: 500 × 14/34 = 205.9 gives 205 ms of a five-second clock. Negative times end at
// 0, not below.
TEST(TimeControl, ConsoleXBoardAndToolLimits) {
    struct Case {
        const char* name;
        MoveLimits limits;
        MoveLimits expected;
    };
    const Case cases[] = {
        {"console at start", consoleStart(), {5000, 12}},
        {"xboard at start", xboardStart(), {180000, 5}},
        {"st 2", secondsPerMove(2), {2000, 12}},
        {"st -1", secondsPerMove(-1), {0, 12}},
        {"sd 4", depthPerMove(4), {180000, 4}},
        // 14/34 of the clock, truncated, and depth 12 whatever came before.
        {"time 500", xboardClock(500), {205, 12}},
        {"time 6000", xboardClock(6000), {2470, 12}},
        {"time -5", xboardClock(-5), {0, 12}},
        {"test game", tuningMove(TestMoveTime), {2000, 12}},
        {"evolution game", tuningMove(EvolutionMoveTime), {3000, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only time and depth are compared, so a row says nothing about the soft limit.
        EXPECT_EQ(c.limits.timeLimit, c.expected.timeLimit);
        EXPECT_EQ(c.limits.depthLimit, c.expected.depthLimit);
    }
}

// The strong profile: no depth cap in timed play, an aim within a deadline.
TEST(TimeControl, StrongProfileLimits) {
    constexpr SearchProfile Strong = SearchProfile::Strong;
    const auto uci = [](std::initializer_list<std::pair<const char*, long long>> words) {
        UciGo go;
        for (const auto& [word, value] : words) go.set(word, value);
        return go.limits(White, 0, SearchProfile::Strong);
    };
    struct Case {
        const char* name;
        MoveLimits limits;
        MoveLimits expected;
    };
    const Case cases[] = {
        {"console at start", consoleStart(Strong), {5000, InfiniteDepthLimit, 0}},
        {"st 2", secondsPerMove(2, Strong), {2000, InfiniteDepthLimit, 0}},
        {"st 0.5", millisecondsPerMove(500, Strong), {500, InfiniteDepthLimit, 0}},
        {"test game", tuningMove(TestMoveTime, Strong), {2000, InfiniteDepthLimit, 0}},
        // 10 s + 0.1 s at move 1: the clock less an increment over 30 moves and three quarters
        // of the increment as the aim, four aims (at most a third of the clock) as the deadline.
        {"10 s + 0.1 s", strongClock(10000, 100, std::nullopt, 0, 1), {1620, InfiniteDepthLimit, 405}},
        {"overhead", strongClock(10000, 100, std::nullopt, 50, 1), {1570, InfiniteDepthLimit, 355}},
        // The same game at move 60 shares over as many moves: the same aim on the same clock,
        // less on a clock that has shrunk; on a clock down to the increment, the third of it.
        {"move 60 on 10 s", strongClock(10000, 100, std::nullopt, 0, 60), {1620, InfiniteDepthLimit, 405}},
        {"move 60 on 1 s", strongClock(1000, 100, std::nullopt, 0, 60), {333, InfiniteDepthLimit, 105}},
        {"move 60 on the increment", strongClock(100, 100, std::nullopt, 0, 60), {33, InfiniteDepthLimit, 33}},
        // Moves to go share nine tenths of the clock over them, at most 30.
        {"last move before the control", strongClock(10000, 0, 1, 0, 30), {3333, InfiniteDepthLimit, 3333}},
        {"ten moves to go", strongClock(10000, 0, 10, 0, 30), {3333, InfiniteDepthLimit, 900}},
        {"forty moves to go", strongClock(60000, 0, 40, 0, 1), {7200, InfiniteDepthLimit, 1800}},
        {"an empty clock", strongClock(0, 0, std::nullopt, 0, 1), {0, InfiniteDepthLimit, 0}},
        {"xboard time 1000 with a level increment", xboardStrongClock(1000, 100, std::nullopt, 1), {1620, InfiniteDepthLimit, 405}},
        {"uci clock", uci({{"wtime", 10000}, {"winc", 100}}), {1620, InfiniteDepthLimit, 405}},
        {"uci clock and depth", uci({{"wtime", 10000}, {"depth", 6}}), {1332, 6, 333}},
        // A fixed move time is searched whole, with no aim short of it.
        {"uci movetime", uci({{"movetime", 700}}), {700, InfiniteDepthLimit, 0}},
        // Without a clock the designed rules hold.
        {"uci depth alone", uci({{"depth", 6}}), {DepthSearchTimeLimit, 6, 0}},
        {"sd 4", depthPerMove(4), {DepthSearchTimeLimit, 4, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.limits, c.expected) << c.limits.timeLimit << " " << c.limits.depthLimit << " " << c.limits.softTimeLimit;
    }
}

// Every clock input at its extremes: the limits saturate, never wrap, and stay ordered.
TEST(TimeControl, ClockExtremesSaturate) {
    constexpr long long Values[] = {LLONG_MIN, -1, 0, 1, LLONG_MAX};
    const char* const Words[] = {"wtime", "winc", "movestogo", "movetime"};
    for (const auto profile : {SearchProfile::Designed, SearchProfile::Strong}) {
        for (const char* word : Words) {
            for (const long long value : Values) {
                SCOPED_TRACE(std::string(word) + " " + std::to_string(value));
                UciGo go;
                go.set("wtime", 60000);
                go.set(word, value);
                const MoveLimits limits = go.limits(White, 30, profile);
                EXPECT_GE(limits.timeLimit, 0);
                EXPECT_LE(limits.softTimeLimit, limits.timeLimit);
            }
        }
        for (const long long value : Values) {
            SCOPED_TRACE(value);
            for (const MoveLimits limits : {xboardClock(value), xboardStrongClock(value, value, std::nullopt, 1),
                                            xboardStrongClock(value, 0, value, 1), strongClock(value, value, value, 0, 1),
                                            strongClock(value, value, std::nullopt, 0, static_cast<int>(value))}) {
                EXPECT_GE(limits.timeLimit, 0);
                EXPECT_LE(limits.softTimeLimit, limits.timeLimit);
            }
        }
    }
    // The largest clock is the longest time, not a wrapped one: a move with a clock of
    // centuries has all the time a search can be given.
    UciGo huge;
    huge.set("wtime", LLONG_MAX);
    huge.set("movestogo", 1);
    EXPECT_EQ(huge.limits(White, 30, SearchProfile::Strong).timeLimit, INT_MAX);
    EXPECT_EQ(huge.limits(White, 30).timeLimit, INT_MAX);
    EXPECT_EQ(strongClock(LLONG_MAX, LLONG_MAX, std::nullopt, 0, 1), (MoveLimits{INT_MAX, InfiniteDepthLimit, INT_MAX}));
    EXPECT_EQ(xboardStrongClock(LLONG_MAX / 10, 0, 1, 1).timeLimit, INT_MAX);
    EXPECT_EQ(xboardClock(LLONG_MAX).timeLimit, INT_MAX);
    // The smallest: the least a search is given.
    EXPECT_EQ(strongClock(LLONG_MIN, LLONG_MIN, LLONG_MIN, 0, INT_MIN), (MoveLimits{0, InfiniteDepthLimit, 0}));
    EXPECT_EQ(xboardClock(LLONG_MIN).timeLimit, 0);
}

// The strong deadline is never past the clock less the overhead, on the tiniest clocks and the
// largest, with or without an increment and moves to go: the first depth alone, which always
// completes, is all a clock too short for it gets.
TEST(TimeControl, StrongDeadlineWithinTheClock) {
    constexpr long long Clocks[] = {1, 10, 50, 99, 100, 1000, 10000, 600000, 100000000000LL};
    constexpr long long Increments[] = {0, 100, 2000};
    constexpr int Overheads[] = {0, 30, 100};
    const std::optional<long long> MovesToGo[] = {std::nullopt, 1, 40};
    for (const long long clock : Clocks) {
        for (const long long increment : Increments) {
            for (const int overhead : Overheads) {
                for (const auto movesToGo : MovesToGo) {
                    for (const int moveNumber : {1, 60, 200}) {
                        SCOPED_TRACE(std::to_string(clock) + " + " + std::to_string(increment) + " overhead " +
                                     std::to_string(overhead) + " to go " + std::to_string(movesToGo.value_or(0)) +
                                     " move " + std::to_string(moveNumber));
                        UciGo go;
                        go.set("wtime", clock);
                        go.set("winc", increment);
                        if (movesToGo) go.set("movestogo", *movesToGo);
                        const MoveLimits limits = go.limits(White, overhead, SearchProfile::Strong, moveNumber);
                        EXPECT_EQ(limits, strongClock(clock, increment, movesToGo, overhead, moveNumber));
                        EXPECT_LE(limits.timeLimit, std::max(clock - overhead, 0LL));
                        EXPECT_LE(limits.timeLimit, std::min<long long>(clock / 3, INT_MAX));
                        EXPECT_GE(limits.softTimeLimit, limits.timeLimit > 0 ? 1 : 0);
                        EXPECT_LE(limits.softTimeLimit, limits.timeLimit);
                        EXPECT_EQ(limits.depthLimit, InfiniteDepthLimit);
                    }
                }
            }
        }
    }
}

// The soft limit follows how settled the search is: a best move that has stood a depth, whatever
// its share of the nodes, with a steady score, keeps the aim; a new best move or a score that fell
// by more than 30 stretches it. (Shrinking it for a settled search lost strength, see the rules.)
TEST(TimeControl, SettledAimFollowsTheSearch) {
    constexpr std::int64_t Aim = 1000;
    struct Case {
        const char* name;
        SearchSettling settling;
        std::int64_t least, most;
    };
    const Case cases[] = {
        {"neutral", {2, 0, 700, 1000}, 1000, 1000},
        {"no node count", {2, 0, 0, 0}, 1000, 1000},
        {"a wobble of the score", {2, 10, 700, 1000}, 1000, 1000},
        {"a score that rose", {2, -200, 700, 1000}, 1000, 1000},
        {"best move six depths old", {6, 0, 700, 1000}, 1000, 1000},
        {"best move many depths old", {40, 0, 700, 1000}, 1000, 1000},
        {"most of the nodes", {2, 0, 950, 1000}, 1000, 1000},
        {"counts out of step", {2, 0, 2000, 1000}, 1000, 1000},
        {"few of the nodes", {2, 0, 200, 1000}, 1000, 1000},
        {"new best move", {0, 0, 700, 1000}, 1600, 1600},
        {"score fell by 30", {2, 30, 700, 1000}, 1000, 1000},
        {"score fell by 31", {2, 31, 700, 1000}, 1400, 1400},
        {"score fell by a pawn", {2, 100, 700, 1000}, 1400, 1400},
        {"unsettled in every way", {0, 100, 0, 1000}, 2240, 2240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t aim = settledAim(Aim, c.settling);
        EXPECT_GE(aim, c.least);
        EXPECT_LE(aim, c.most);
    }
    // Each sign alone moves the aim one way only.
    for (int step = 1; step < 50; ++step) {
        EXPECT_LE(settledAim(Aim, {step, 0, 700, 1000}), settledAim(Aim, {step - 1, 0, 700, 1000}));
        EXPECT_LE(settledAim(Aim, {2, 0, 20 * step, 1000}), settledAim(Aim, {2, 0, 20 * (step - 1), 1000}));
        EXPECT_GE(settledAim(Aim, {2, 4 * step, 700, 1000}), settledAim(Aim, {2, 4 * (step - 1), 700, 1000}));
    }
}

// The depths a search starts, its clock given: no depth past 55% of the settled aim, so a best
// move that has stood for depths stops the search before one that changes at every depth; a call
// searched again at one depth counts once; no depth starts that would end past the deadline at
// twice the cost of the one before.
TEST(TimeControl, TimeAimStartsDepthsBySettling) {
    Move moves[2];
    moves[0].from = 12, moves[0].to = 28;
    moves[1].from = 6, moves[1].to = 21;
    TimeAim settled, unsettled;
    for (int depth = 1; depth <= 12; ++depth) {
        settled.completed(depth, moves[0], 0, 1000, 950, depth);
        unsettled.completed(depth, moves[depth % 2], 0, 1000, 200, depth);
    }
    struct Case {
        std::int64_t elapsed;
        bool settledStarts, unsettledStarts;
    };
    // 55% of 100% and of 160% of the aim of 1000.
    const Case cases[] = {{100, true, true}, {549, true, true}, {550, false, true}, {879, false, true}, {880, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elapsed);
        TimeAim first = settled, second = unsettled;
        EXPECT_EQ(first.startDepth(13, c.elapsed, 10000, 1000), c.settledStarts);
        EXPECT_EQ(second.startDepth(13, c.elapsed, 10000, 1000), c.unsettledStarts);
    }
    TimeAim again;
    again.completed(6, moves[0], 0, 100, 60, 1);
    again.completed(7, moves[0], 0, 100, 60, 2);
    again.completed(7, moves[0], -50, 100, 60, 3);
    EXPECT_EQ(again.settling(), (SearchSettling{1, 50, 60, 100}));
    again.completed(8, moves[1], -50, 100, 60, 4);
    EXPECT_EQ(again.settling(), (SearchSettling{0, 0, 60, 100}));
    // Shallow depths give no share.
    again.completed(1, moves[1], 0, 100, 60, 4);
    EXPECT_EQ(again.settling(), (SearchSettling{0, 0, 0, 0}));
    // Without an aim every depth starts; with one, none that would end past the deadline.
    EXPECT_TRUE(again.startDepth(4, 100000, 10, 0));
    EXPECT_FALSE(again.startDepth(4, 5, 10, 1000));
    EXPECT_TRUE(again.startDepth(4, 1, 10, 1000));
}

struct UciCase {
    const char* name;
    // Set in this order; an empty list stands for a go without words.
    std::vector<std::pair<const char*, long long>> words;
    int side;
    int overhead;
    MoveLimits expected;
};

TEST(TimeControl, UciGoLimits) {
    const UciCase cases[] = {
        // The clock in milliseconds is shared as XBoard shares centiseconds: 6000 × 14/34.
        {"clock alone", {{"wtime", 60000}, {"btime", 1000}}, White, 0, {2470, 12}},
        {"the overhead comes off", {{"wtime", 60000}}, White, 30, {2440, 12}},
        {"three quarters of the increment", {{"wtime", 60000}, {"winc", 2000}}, White, 0, {3970, 12}},
        // Each side reads its own clock and increment.
        {"black's increment only", {{"wtime", 60000}, {"btime", 60000}, {"binc", 2000}}, Black, 0, {3970, 12}},
        {"white without black's increment", {{"wtime", 60000}, {"btime", 60000}, {"binc", 2000}}, White, 0, {2470, 12}},
        {"black's clock", {{"wtime", 600000}, {"btime", 60000}, {"winc", 9000}}, Black, 0, {2470, 12}},
        // An increment beyond the clock: never more than half of it.
        {"clock below the increment", {{"wtime", 1000}, {"winc", 2000}}, White, 0, {500, 12}},
        {"half the clock less the overhead", {{"wtime", 1000}, {"winc", 2000}}, White, 30, {470, 12}},
        {"no clock left", {{"wtime", 20}}, White, 30, {0, 12}},
        // Moves to go share the clock over them and one more, never below the share without them.
        {"five moves to go", {{"wtime", 60000}, {"movestogo", 5}}, White, 0, {10000, 12}},
        {"one move to go", {{"wtime", 60000}, {"movestogo", 1}}, White, 0, {30000, 12}},
        {"many moves to go", {{"wtime", 60000}, {"movestogo", 40}}, White, 0, {2470, 12}},
        {"moves to go with increment", {{"wtime", 60000}, {"winc", 2000}, {"movestogo", 1}}, White, 0, {30000, 12}},
        {"move time, no overhead", {{"movetime", 1234}, {"wtime", 100}}, White, 30, {1234, 12}},
        {"depth alone", {{"depth", 7}}, White, 0, {180000, 7}},
        {"depth with a clock", {{"depth", 3}, {"wtime", 60000}}, White, 0, {2470, 3}},
        {"another side's clock only", {{"btime", 60000}}, White, 0, {180000, 12}},
        {"nodes alone", {{"nodes", 1000}}, White, 0, {InfiniteTimeLimit, InfiniteDepthLimit}},
        {"mate with a move time", {{"mate", 3}, {"movetime", 500}}, White, 0, {500, InfiniteDepthLimit}},
        // A depth keeps its cap whatever ends the search besides.
        {"mate and depth", {{"mate", 3}, {"depth", 5}}, White, 0, {180000, 5}},
        {"nodes and depth", {{"nodes", 1000}, {"depth", 5}}, White, 0, {180000, 5}},
        {"a bare go", {}, White, 0, {InfiniteTimeLimit, InfiniteDepthLimit}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UciGo go;
        for (const auto& [word, value] : c.words) EXPECT_TRUE(go.set(word, value));
        const MoveLimits limits = go.limits(c.side, c.overhead);
        EXPECT_EQ(limits.timeLimit, c.expected.timeLimit);
        EXPECT_EQ(limits.depthLimit, c.expected.depthLimit);
    }
}

TEST(TimeControl, UciGoEndings) {
    UciGo bare;
    EXPECT_TRUE(bare.awaitsStop());
    // The word infinite is not one that set accepts; the flag is a member written directly, as
    // below.
    EXPECT_FALSE(bare.set("infinite", 1));

    UciGo unknown;
    // An unknown word keeps the go from counting as bare: it gets finite limits and does not wait
    // for a stop.
    unknown.setUnknown();
    EXPECT_FALSE(unknown.awaitsStop());
    EXPECT_EQ(unknown.limits(White, 0), (MoveLimits{180000, 12}));

    UciGo infinite;
    infinite.set("depth", 5);
    infinite.set("nodes", 300);
    infinite.infinite = true;
    EXPECT_TRUE(infinite.awaitsStop());
    // The flag lifts the 180000 ms that a depth alone would bring, but the depth of 5 stays, in
    // pondering as well.
    EXPECT_EQ(infinite.limits(White, 0), (MoveLimits{InfiniteTimeLimit, 5}));
    EXPECT_EQ(infinite.nodeLimit(), 300);
    EXPECT_EQ(infinite.pondering(), (MoveLimits{InfiniteTimeLimit, 5}));

    UciGo mate;
    mate.set("mate", 2);
    mate.set("nodes", -4);
    EXPECT_EQ(mate.mateLimit(), 2);
    // A negative node count is read as 0.
    EXPECT_EQ(mate.nodeLimit(), 0);
    // Waiting for a stop does not follow from unlimited time alone: a mate search ends by itself.
    EXPECT_FALSE(mate.awaitsStop());
    EXPECT_EQ(mate.pondering(), (MoveLimits{InfiniteTimeLimit, InfiniteDepthLimit}));
}

}  // namespace
}  // namespace qev
