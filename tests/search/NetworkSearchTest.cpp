// The strong profile's evaluation by a network: the network's score when one is set, clamped
// short of the mate band, the tapered evaluation otherwise; the designed profile never reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

#include "board/Board.h"
#include "board/Random.h"
#include "eval/AccumulatorStack.h"
#include "eval/Network.h"
#include "search/Driver.h"
#include "search/Search.h"
#include "support/Boards.h"
#include "support/Networks.h"

namespace qev {
namespace {

constexpr int NoTimeLimitForTests = 600000;

const char* const Positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
};

TEST(StrongEvaluation, IsTheNetworksWhenOneIsSetAndTheTaperedOtherwise) {
    Search search(EvaluationParameters(), builtInTaperedWeights());
    const auto network = testing::networkOf(randomNetworkWeights(NetworkHidden, 8, 31));
    ASSERT_NE(network, nullptr);
    AccumulatorStack apart(network);
    for (const char* fen : Positions) {
        SCOPED_TRACE(fen);
        const auto board = testing::boardFromFen(fen);
        search.setNetwork(nullptr);
        EXPECT_EQ(search.strongEvaluation(*board), search.evaluation->evaluateTapered(*board));
        search.setNetwork(network);
        const std::int64_t raw = apart.evaluate(*board);
        EXPECT_EQ(search.strongEvaluation(*board), std::clamp<std::int64_t>(raw, -NetworkScoreLimit, NetworkScoreLimit));
    }
    // Whatever the weights, no score reaches the mate band.
    const auto board = testing::boardFromFen(Positions[0]);
    struct Case {
        int bias;
        int score;
    };
    const Case cases[] = {{123, 123}, {-4567, -4567}, {NetworkScoreLimit, NetworkScoreLimit},
                          {MateScore, NetworkScoreLimit}, {-MateScore, -NetworkScoreLimit},
                          {INT_MAX, NetworkScoreLimit}, {INT_MIN, -NetworkScoreLimit}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bias);
        search.setNetwork(testing::networkOf(testing::constantNetworkWeights(c.bias)));
        EXPECT_EQ(search.strongEvaluation(*board), c.score);
    }
}

SearchOutcome strongSearch(Search& search, const char* fen, int depth) {
    seedRandom(5);
    const auto board = testing::boardFromFen(fen);
    search.setProfile(SearchProfile::Strong);
    return iterativeDeepening(search, *board, NoTimeLimitForTests, depth, {});
}

// A network that scores every position as won is still no mate: the iterations go on to the
// depth asked for, at the clamped score. A mate on the board is still found.
TEST(StrongEvaluation, ANetworkNeverScoresAMate) {
    Search search(EvaluationParameters(), builtInTaperedWeights());
    search.setNetwork(testing::networkOf(testing::constantNetworkWeights(INT_MAX)));
    for (const int depth : {1, 4}) {
        SCOPED_TRACE(depth);
        const SearchOutcome outcome = strongSearch(search, Positions[0], depth);
        EXPECT_EQ(outcome.depth, depth);
        // Every leaf is the side to move's won position, so the root's score alternates with the depth.
        EXPECT_EQ(outcome.move.orderMark, depth % 2 == 1 ? -NetworkScoreLimit : NetworkScoreLimit);
        EXPECT_EQ(mateInMoves(outcome.move.orderMark), 0);
    }
    search.setNetwork(testing::networkOf(randomNetworkWeights(NetworkHidden, 8, 32)));
    const SearchOutcome mate = strongSearch(search, "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 6);
    EXPECT_EQ(moveToText(mate.move), "a1a8");
    EXPECT_EQ(mate.move.orderMark, MateScore - 1);
}

// The root is refreshed and the tree built on it: few refreshes for many evaluations.
TEST(StrongEvaluation, TheSearchBuildsOnTheRootsAccumulator) {
    Search search(EvaluationParameters(), builtInTaperedWeights());
    search.setNetwork(testing::networkOf(randomNetworkWeights(NetworkHidden, 8, 33)));
    const SearchOutcome outcome = strongSearch(search, Positions[1], 6);
    EXPECT_EQ(outcome.depth, 6);
    ASSERT_NE(search.accumulators, nullptr);
    const AccumulatorStack& stack = *search.accumulators;
    EXPECT_GE(stack.refreshes, 6);  // one a root search at least
    EXPECT_GT(stack.updates, 20 * stack.refreshes);
}

// With a network set, the designed search is node for node the one without, and makes no accumulator.
TEST(DesignedSearch, NeverReadsTheNetwork) {
    const auto nodesOf = [](bool withNetwork) {
        seedRandom(9);
        auto board = testing::boardFromFen(Positions[0]);
        Search search{EvaluationParameters()};
        // History and tie-breaks of its own, so both searches start alike.
        HistoryTable history = {};
        std::uint32_t randomState = 9;
        search.history = &history;
        search.randomState = &randomState;
        if (withNetwork) search.setNetwork(testing::networkOf(randomNetworkWeights(NetworkHidden, 2, 34)));
        const SearchOutcome outcome = iterativeDeepening(search, *board, NoTimeLimitForTests, 4, {});
        EXPECT_EQ(search.accumulators, nullptr);
        return std::pair(search.totalNodes, moveToText(outcome.move));
    };
    EXPECT_EQ(nodesOf(true), nodesOf(false));
}

}  // namespace
}  // namespace qev
