#include <gtest/gtest.h>

#include <memory>

#include "board/Board.h"
#include "board/Random.h"
#include "search/Search.h"
#include "support/Boards.h"

namespace qev {
namespace {

using testing::play;

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override { seedRandom(11); }

    // Prepares a direct call of one of the searches at the given ply.
    void at(int ply) {
        search.ply = ply;
        search.nodes = 0;
        search.iterationDepth = 2;
        search.deadline = NoDeadline;
    }

    Search search{EvaluationParameters()};
};

TEST_F(SearchTest, RepeatedPositionIsADrawBelowTheRootUntilAnIrreversiblePly) {
    auto board = testing::boardFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    play(*board, "g1f3 g8f6 f3g1 f6g8 g1f3");
    at(1);
    EXPECT_EQ(search.alphaBeta(*board, 2, -100, 100), 0);
    EXPECT_EQ(search.nodes, 0);
    at(0);  // the root itself is never scored as a repetition
    search.alphaBeta(*board, 1, -100, 100);
    EXPECT_GT(search.nodes, 0);

    // The scan stops at an irreversible ply: here the position recurs across two null moves.
    auto other = testing::boardFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    other->makeNullMove();
    play(*other, "g8f6");
    other->makeNullMove();
    play(*other, "f6g8");
    ASSERT_EQ(other->positionKey(), other->history[0].key);
    at(1);
    search.alphaBeta(*other, 1, -100, 100);
    EXPECT_GT(search.nodes, 0);
}

TEST_F(SearchTest, QuiescenceStandsPatAndScoresMateAtAnyPly) {
    // Black in check and ahead: the stand-pat score holds beta at once.
    auto ahead = testing::boardFromFen("3qk3/8/8/8/8/8/8/4R1K1 b - - 0 1");
    at(3);
    const int standPat = search.evaluation->evaluate(*ahead);
    ASSERT_GT(standPat, 0);
    EXPECT_EQ(search.quiesce(*ahead, -50, standPat), standPat);
    EXPECT_EQ(search.nodes, 0);

    // Checkmated: -10000 whatever the ply, stored as an exact entry of depth 12.
    auto mated = testing::boardFromFen("R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1");
    at(7);
    EXPECT_EQ(search.quiesce(*mated, -MateScore, MateScore), -MateScore);
    const HashEntry* entry = search.hashTable->probe(mated->positionKey());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->score, -MateScore);
    EXPECT_EQ(entry->depth, 12);
    EXPECT_EQ(entry->bound, ExactScore);

    // Stalemate is not seen here: the side keeps the better of alpha and its evaluation.
    auto stalemated = testing::boardFromFen("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    at(2);
    const int evaluation = search.evaluation->evaluate(*stalemated);
    EXPECT_EQ(search.quiesce(*stalemated, -MateScore, MateScore), evaluation);
    EXPECT_EQ(search.quiesce(*stalemated, evaluation + 5, MateScore), evaluation + 5);
}

TEST_F(SearchTest, DeepQuiescenceRecordsNoVariationAndStopsAtItsLimit) {
    // Captures everywhere; at these plies the variation table has no row.
    auto board = testing::boardFromFen("r3k2r/1pp2ppp/2n1bn2/p1bqp3/P1BQP3/2N1BN2/1PP2PPP/R3K2R w KQkq - 0 1");
    const std::string before = board->toFen();
    int lengths[MaxPly];
    std::copy(search.pvLength, search.pvLength + MaxPly, lengths);
    for (int ply : {MaxPly - 1, MaxPly, MaxPly + 40}) {
        SCOPED_TRACE(ply);
        at(ply);
        search.quiesce(*board, -MateScore, MateScore);
        EXPECT_EQ(search.ply, ply);
        EXPECT_GT(search.nodes, 0);
        EXPECT_EQ(board->toFen(), before);
    }
    EXPECT_LE(search.pvLength[MaxPly - 1], MaxPly);
    for (int row = 0; row < MaxPly - 1; ++row) EXPECT_EQ(search.pvLength[row], lengths[row]);

    at(QuiescencePlyLimit);
    const int standPat = search.evaluation->evaluate(*board);
    EXPECT_EQ(search.quiesce(*board, -MateScore, MateScore), standPat);
    EXPECT_EQ(search.nodes, 0);
}

TEST_F(SearchTest, AbandonedCallTakesTheWholePathBack) {
    auto board = testing::boardFromFen("r1bq1rk1/pppp1ppp/2n2n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 1");
    play(*board, "c1g5");
    const std::uint64_t key = board->positionKey();
    const int count = board->historyCount;
    search.searchIteration(*board, 3, -MateScore, MateScore, NoDeadline);
    ASSERT_FALSE(search.aborted);
    const Move completed = search.previousPV[0];

    // A deadline some milliseconds ahead stops a deep call somewhere inside the tree.
    search.searchIteration(*board, 30, -MateScore, MateScore, nowMilliseconds() + 30);
    EXPECT_TRUE(search.aborted);
    EXPECT_EQ(search.ply, 0);
    EXPECT_EQ(board->positionKey(), key);
    EXPECT_EQ(board->historyCount, count);
    EXPECT_EQ(moveToText(board->history[count - 1].move), "c1g5");
    EXPECT_EQ(moveToText(search.previousPV[0]), moveToText(completed));
    EXPECT_EQ(search.previousPV[0].orderMark, completed.orderMark);

    // A call that starts after its deadline is abandoned on entry to the root.
    search.searchIteration(*board, 3, -MateScore, MateScore, nowMilliseconds() - 1);
    EXPECT_TRUE(search.aborted);
    EXPECT_EQ(search.nodes, 0);
    EXPECT_EQ(board->positionKey(), key);
}

TEST_F(SearchTest, StopHookEndsACallLikeItsDeadlineExceptOneThatMustComplete) {
    auto board = testing::boardFromFen("r1bq1rk1/pppp1ppp/2n2n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 1");
    const std::uint64_t key = board->positionKey();
    int asked = 0;
    search.stopRequested = [&asked] {
        ++asked;
        return true;
    };
    search.searchIteration(*board, 3, -MateScore, MateScore, NoDeadline);
    EXPECT_FALSE(search.aborted);
    EXPECT_GT(asked, 0);  // asked all the same, so its owner can read its input

    // Asked when the root reads the clock, before any move is made.
    asked = 0;
    search.searchIteration(*board, 30, -MateScore, MateScore, nowMilliseconds() + 60000);
    EXPECT_TRUE(search.aborted);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(search.nodes, 0);
    EXPECT_EQ(board->positionKey(), key);
}

struct WindowStep {
    int depth, score;
    bool deepens;
    int alpha, beta;              // the window left for the next call
    int searchAlpha, searchBeta;  // the window that call searches
};

// Feeds the scores in turn and checks what each leaves.
template <std::size_t N>
void expectSteps(AspirationWindow& window, const WindowStep (&steps)[N]) {
    for (const auto& step : steps) {
        SCOPED_TRACE(step.depth * 100000 + step.score);
        EXPECT_EQ(window.update(step.depth, step.score), step.deepens);
        EXPECT_EQ(window.alpha, step.alpha);
        EXPECT_EQ(window.beta, step.beta);
        EXPECT_EQ(window.searchAlpha(), step.searchAlpha);
        EXPECT_EQ(window.searchBeta(), step.searchBeta);
    }
}

TEST(AspirationWindow, FailsWidenAndBothTwiceGiveTheFullWindow) {
    constexpr WindowStep Steps[] = {
        {1, 30, true, -70, 130, -70, 130},
        {2, 40, true, -60, 140, -60, 140},
        {3, 40, true, -26, 106, -26, 106},            // depth 3 completed: half-width 66
        {4, -26, false, -10000, -25, -10000, -25},    // at alpha: fail low
        {4, -25, false, -26, 10000, -26, 10000},      // at beta: fail high
        {4, -40, false, -10000, -39, -10000, -39},    // second fail low
        {4, 0, false, -1, 10000, -10000, 10000},      // second fail high: both twice, full window
        {4, -5, true, -55, 45, -10000, 10000},        // the full window's score is taken: depth 5 due
        {5, 60, true, 10, 110, -10000, 10000},        // the counters stay, so the full window stays
        {30, 0, true, -20, 20, -10000, 10000},        // deeper than the table: its last window
    };
    AspirationWindow window;
    EXPECT_EQ(window.searchAlpha(), -MateScore);
    EXPECT_EQ(window.searchBeta(), MateScore);
    expectSteps(window, Steps);
}

TEST(AspirationWindow, UnequalCountersStillReachTheFullWindow) {
    // A fail low at depth 4, then low, high, low at depth 5: three lows and one high. The
    // next high makes both at least two, and the full window's score ends the depth.
    constexpr WindowStep Steps[] = {
        {1, 0, true, -100, 100, -100, 100},
        {2, 0, true, -100, 100, -100, 100},
        {3, 0, true, -66, 66, -66, 66},
        {4, -66, false, -10000, -65, -10000, -65},
        {4, -70, true, -120, -20, -120, -20},
        {5, -120, false, -10000, -119, -10000, -119},
        {5, -119, false, -120, 10000, -120, 10000},
        {5, -120, false, -10000, -119, -10000, -119},
        {5, -119, false, -120, 10000, -10000, 10000},
        {5, -120, true, -170, -70, -10000, 10000},
    };
    AspirationWindow window;
    expectSteps(window, Steps);
    EXPECT_EQ(window.failLows, 3);
    EXPECT_EQ(window.failHighs, 2);
}

}  // namespace
}  // namespace qev
