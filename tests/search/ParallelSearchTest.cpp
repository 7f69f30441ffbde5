// The parallel search: its answer, its stops and what each thread keeps of its own. Node
// counts and variations of several threads depend on their timing, so only what holds for
// every interleaving is checked; ThreadSanitizer (make test-tsan) runs these for races.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "board/Board.h"
#include "board/Random.h"
#include "eval/AccumulatorStack.h"
#include "eval/Network.h"
#include "frontend/Engine.h"
#include "search/Driver.h"
#include "search/HashTable.h"
#include "search/HelperThread.h"
#include "search/Search.h"
#include "support/Boards.h"
#include "support/Networks.h"
#include "support/Process.h"

namespace qev {
namespace {

constexpr int Threads = 4;

class ParallelSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.newGame(true);
        seedRandom(5);
        // The test machine may have fewer cores than the test wants threads.
        ASSERT_EQ(engine.setThreads(Threads), std::min(Threads, hardwareThreads()));
    }

    void load(const std::string& fen) {
        std::string error;
        ASSERT_TRUE(engine.board->setFromFen(fen, error)) << error;
    }

    bool allJoined() const {
        for (const auto& helper : engine.search->helpers) {
            if (helper->running()) return false;
        }
        return true;
    }

    Engine engine;
};

TEST_F(ParallelSearchTest, AnswerIsALegalMoveAndTheBoardIsAsBefore) {
    const char* const positions[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "8/5pk1/6p1/8/4B3/6P1/5PK1/3b4 w - - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "4k3/1P6/8/8/8/8/6p1/4K3 b - - 0 1",  // promotions on both sides
        "7k/8/8/8/8/8/8/K6R b - - 0 1",       // the side to move has only king moves
    };
    for (const char* fen : positions) {
        load(fen);
        const std::string before = engine.board->toFen();
        const std::uint64_t key = engine.board->positionKey();
        const int historyCount = engine.board->historyCount;
        const Move move = engine.think(INT_MAX, 6);
        EXPECT_FALSE(findLegalMove(*engine.board, move).isEmpty()) << fen << ": " << moveToText(move);
        EXPECT_EQ(engine.board->toFen(), before);
        EXPECT_EQ(engine.board->positionKey(), key);
        EXPECT_EQ(engine.board->historyCount, historyCount);
        EXPECT_TRUE(allJoined()) << fen;
        EXPECT_EQ(engine.depth, 6) << fen;
    }
    // The helpers searched too, into their own history tables, and their moves are counted.
    if (hardwareThreads() > 1) {
        EXPECT_GT(engine.search->helperNodes, 0);
        int touched = 0;
        for (const auto& row : engine.search->helpers[0]->history) {
            for (const auto& from : row) {
                for (int score : from) touched += score != 0;
            }
        }
        EXPECT_GT(touched, 0);
    }
}

// The strong rules on every thread: each helper learns into its own tables, and the answer
// is a legal move, a mate when there is one.
TEST_F(ParallelSearchTest, StrongProfileSearchesOnEveryThread) {
    engine.setSearchProfile(SearchProfile::Strong);
    load("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    const Move move = engine.think(INT_MAX, 10);
    EXPECT_FALSE(findLegalMove(*engine.board, move).isEmpty()) << moveToText(move);
    EXPECT_TRUE(allJoined());
    EXPECT_EQ(engine.depth, 10);
    if (hardwareThreads() > 1) {
        EXPECT_EQ(engine.search->helpers[0]->search.profile(), SearchProfile::Strong);
        int touched = 0;
        for (const auto& row : engine.search->helpers[0]->search.quietHistory)
            for (const auto& from : row)
                for (int score : from) touched += score != 0;
        EXPECT_GT(touched, 0);
    }
    load("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
    const Move mate = engine.think(INT_MAX, 8);
    EXPECT_EQ(moveToText(mate), "a1a8");
    EXPECT_EQ(mate.orderMark, MateScore - 1);
}

// A network reaches every thread, the helpers made before it and after; each thread brings its
// own accumulators forward on its own board.
TEST_F(ParallelSearchTest, StrongProfileGivesEveryThreadTheNetworkAndAccumulatorsOfItsOwn) {
    testing::TempDirectory directory;
    testing::writeNetwork(directory.file("net.nnue"), randomNetworkWeights(NetworkHidden, 8, 41));
    std::string error;
    ASSERT_TRUE(engine.loadNetwork(directory.file("net.nnue"), error)) << error;
    engine.setSearchProfile(SearchProfile::Strong);
    for (const int threads : {Threads, Threads - 1}) {
        SCOPED_TRACE(threads);
        engine.setThreads(threads);
        load("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
        const Move move = engine.think(INT_MAX, 7);
        EXPECT_FALSE(findLegalMove(*engine.board, move).isEmpty()) << moveToText(move);
        EXPECT_TRUE(allJoined());
        ASSERT_NE(engine.search->accumulators, nullptr);
        for (const auto& helper : engine.search->helpers) {
            EXPECT_EQ(helper->search.network(), engine.search->network());
            // A helper makes its accumulators when it starts to search; on a loaded machine the
            // main thread can finish before a helper has begun, which then has none.
            if (helper->search.totalNodes == 0 && helper->search.nodes == 0) continue;
            ASSERT_NE(helper->search.accumulators, nullptr);
            EXPECT_NE(helper->search.accumulators.get(), engine.search->accumulators.get());
        }
    }
}

TEST_F(ParallelSearchTest, MateInOneIsFoundAndPlayed) {
    struct Case {
        const char* fen;
        const char* mate;
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "a1a8"},
        {"7k/6pp/8/8/8/8/8/1Q4K1 w - - 0 1", "b1b8"},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 0 1", "h5f7"},
    };
    for (const Case& c : cases) {
        load(c.fen);
        const Move move = engine.think(INT_MAX, 8);
        EXPECT_EQ(moveToText(move), c.mate) << c.fen;
        EXPECT_GT(move.orderMark, MateBand) << c.fen;
        EXPECT_TRUE(allJoined()) << c.fen;
    }
}

TEST_F(ParallelSearchTest, StopAndDeadlineEndEveryThread) {
    load("r1bq1rk1/pppp1ppp/2n2n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 1");
    Search& search = *engine.search;
    // A stop asked from the start: only the first call, which must complete, is searched.
    search.stopRequested = [] { return true; };
    SearchOutcome outcome = iterativeDeepening(search, *engine.board, INT_MAX, 99, {});
    search.stopRequested = nullptr;
    EXPECT_TRUE(outcome.aborted);
    EXPECT_EQ(outcome.depth, 2);
    EXPECT_TRUE(allJoined());

    // A deadline already passed ends the search the same way.
    outcome = iterativeDeepening(search, *engine.board, 0, 99, {});
    EXPECT_TRUE(outcome.aborted);
    EXPECT_EQ(outcome.depth, 2);
    EXPECT_TRUE(allJoined());
    EXPECT_FALSE(findLegalMove(*engine.board, outcome.move).isEmpty());

    // A clock that runs out during the search, and a node limit, end it with every helper joined.
    SearchLimits limits;
    limits.depthLimit = 99;
    limits.timeLimit = 100;
    outcome = iterativeDeepening(search, *engine.board, limits, {});
    EXPECT_TRUE(outcome.aborted);
    EXPECT_TRUE(allJoined());
    EXPECT_FALSE(findLegalMove(*engine.board, outcome.move).isEmpty());
    limits.timeLimit = INT_MAX;
    limits.nodeLimit = 20000;
    outcome = iterativeDeepening(search, *engine.board, limits, {});
    EXPECT_TRUE(outcome.aborted);
    EXPECT_TRUE(allJoined());
    EXPECT_FALSE(findLegalMove(*engine.board, outcome.move).isEmpty());
}

TEST_F(ParallelSearchTest, ReportsCountEveryThreadsMoves) {
    load("r2q1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2Q1RK1 w - - 0 1");
    std::int64_t mainNodes = 0, lastAll = 0;
    bool grows = true;
    iterativeDeepening(*engine.search, *engine.board, INT_MAX, 6, [&](const IterationReport& report) {
        mainNodes += report.nodes;
        grows = grows && report.allThreadsNodes >= lastAll && report.allThreadsNodes >= mainNodes;
        lastAll = report.allThreadsNodes;
    });
    EXPECT_TRUE(grows);
    EXPECT_GT(mainNodes, 0);
}

TEST_F(ParallelSearchTest, HashfullIsReadWhileTheHelpersStore) {
    load("r2q1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2Q1RK1 w - - 0 1");
    // A small table, so that the search uses a share of its first slots.
    engine.search->hashTable->resize(1);
    int last = 0;
    bool grows = true;
    iterativeDeepening(*engine.search, *engine.board, INT_MAX, 6, [&](const IterationReport&) {
        // No slot is emptied while a search runs.
        const int permille = engine.search->hashTable->hashfull();
        grows = grows && permille >= last && permille <= 1000;
        last = permille;
    });
    EXPECT_TRUE(grows);
    EXPECT_GT(last, 0);
}

TEST(ParallelSearchThreads, CountIsClampedToTheHardware) {
    Engine engine;
    EXPECT_EQ(engine.setThreads(0), 1);
    EXPECT_EQ(engine.search->threads(), 1);
    EXPECT_TRUE(engine.search->helpers.empty());
    EXPECT_EQ(engine.setThreads(-3), 1);
    EXPECT_EQ(engine.setThreads(1 << 20), hardwareThreads());
    EXPECT_EQ(engine.search->threads(), hardwareThreads());
    EXPECT_EQ(engine.setThreads(1), 1);
    EXPECT_TRUE(engine.search->helpers.empty());
}

TEST(ParallelSearchBoard, CopyHasTheKeysAndTheGameAndDrawsNothing) {
    auto board = testing::boardFromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    testing::play(*board, "e1f1 e8f8 f1e1 f8e8");
    seedRandom(3);
    const int next = nextRandom();
    seedRandom(3);
    const Board copy(*board);
    EXPECT_EQ(nextRandom(), next);
    EXPECT_EQ(copy.positionKey(), board->positionKey());
    EXPECT_EQ(copy.toFen(), board->toFen());
    EXPECT_EQ(copy.historyCount, 4);
    EXPECT_EQ(copy.history[0].key, board->history[0].key);
    EXPECT_EQ(copy.pieceKeys[King][Black][60], board->pieceKeys[King][Black][60]);
    // The copy plays on by itself.
    Board played(copy);
    testing::play(played, "a1a8");
    EXPECT_EQ(played.computePositionKey(), played.positionKey());
    EXPECT_EQ(copy.toFen(), board->toFen());
}

}  // namespace
}  // namespace qev
