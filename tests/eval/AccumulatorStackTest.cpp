// The lazily updated accumulators equal a fresh computation after any sequence of moves, null
// moves and undos: castling both ways, en passant, promotions with and without a capture, each
// brought forward a ply or several at once, or refreshed when too far behind.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "board/Board.h"
#include "eval/AccumulatorStack.h"
#include "eval/Network.h"
#include "support/Boards.h"
#include "support/Networks.h"

namespace qev {
namespace {

// Starts with every special move near: both castlings for both sides, en passant at once, and
// promotions, by a push and by captures, for both colours.
const char* const StartPositions[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "r1n1k2r/1P4P1/8/2pP4/8/8/1p4p1/R1N1K2R w KQkq c6 0 1",
};

enum Kind { Quiet, Capture, KingSideCastling, QueenSideCastling, EnPassant, Promotion, CapturePromotion, NullMove, Kinds };
const char* const KindNames[Kinds] = {"quiet move",  "capture",   "king-side castling", "queen-side castling",
                                      "en passant",  "promotion", "promotion capture",  "null move"};

Kind kindOf(const Move& move) {
    if (move.castling == KingSide) return KingSideCastling;
    if (move.castling == QueenSide) return QueenSideCastling;
    if (move.isPromotion) return move.isCapture ? CapturePromotion : Promotion;
    if (move.isCapture) return move.capturedColour == Empty ? EnPassant : Capture;
    return Quiet;
}

// A seeded walk from each start: mostly moves, the special ones chosen whenever there are any,
// some undos (back to the start now and then), some null moves; evaluated after most steps and,
// every so often, only after several, so slots are brought forward by one ply, by several, or
// refreshed when no valid one is near. Every evaluated accumulator must be the fresh one.
TEST(AccumulatorStack, LazyUpdatesEqualAFreshComputation) {
    const NetworkWeights weights = randomNetworkWeights(NetworkHidden, 4, 21);
    for (int s = 0; s < availableKernels().count; ++s) {
        const NetworkKernels& kernels = *availableKernels().sets[s];
        SCOPED_TRACE(kernels.name);
        const auto network = testing::networkOf(weights, kernels);
        ASSERT_NE(network, nullptr);
        AccumulatorStack stack(network);
        int made[Kinds] = {};
        int evaluations = 0;
        std::mt19937 generator(1234);
        for (const char* fen : StartPositions) {
            SCOPED_TRACE(fen);
            const auto board = testing::boardFromFen(fen);
            int skip = 0;
            for (int step = 0; step < 400; ++step) {
                const int roll = static_cast<int>(generator() % 100);
                const auto list = board->generateMoves();
                const bool inCheck = board->isAttacked(board->kingSquare[board->sideToMove], board->sideToMove);
                if (roll < 2) {
                    while (board->historyCount > 0) board->unmakeMove();
                } else if ((roll < 25 || list->count == 0) && board->historyCount > 0) {
                    board->unmakeMove();
                } else if (roll < 31 && !inCheck) {
                    board->makeNullMove();
                    ++made[NullMove];
                } else if (list->count > 0) {
                    int special[MoveListCapacity];
                    int specials = 0;
                    for (int i = 0; i < list->count; ++i)
                        if (kindOf(list->moves[i]) != Quiet && kindOf(list->moves[i]) != Capture) special[specials++] = i;
                    const int chosen = specials > 0 && roll < 70 ? special[generator() % specials]
                                                                 : static_cast<int>(generator() % list->count);
                    const Move move = list->moves[chosen];
                    board->makeMove(move);
                    ++made[kindOf(move)];
                }
                if (skip > 0) {
                    --skip;
                    continue;
                }
                // Now and then several plies go by unevaluated.
                if (generator() % 10 == 0) skip = static_cast<int>(generator() % 8);
                const Accumulator& lazy = stack.current(*board);
                Accumulator fresh;
                network->refresh(*board, fresh);
                ASSERT_TRUE(lazy == fresh) << "at step " << step << " " << board->toFen();
                ++evaluations;
            }
        }
        for (int kind = 0; kind < Kinds; ++kind) EXPECT_GT(made[kind], 0) << KindNames[kind];
        // Most evaluations build on a slot near them; a refresh is the exception.
        EXPECT_GT(stack.reuses, 0);
        EXPECT_GT(stack.refreshes, 0);
        EXPECT_LT(stack.refreshes * 4, evaluations);
        EXPECT_GT(stack.updates, evaluations / 2);
    }
}

// A position reached again is evaluated from its own slot, and one reached by another move at
// the same ply is not taken for the slot's old position. Scores are those of fresh accumulators.
TEST(AccumulatorStack, TellsPositionsAtTheSamePlyApart) {
    const auto network = testing::networkOf(randomNetworkWeights(NetworkHidden, 1, 8));
    ASSERT_NE(network, nullptr);
    AccumulatorStack stack(network);
    const auto board = testing::boardFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const auto freshScore = [&] {
        Accumulator fresh;
        network->refresh(*board, fresh);
        return network->evaluate(fresh, board->sideToMove, 32);
    };
    stack.refresh(*board);
    testing::play(*board, "e2e4");
    const std::int64_t afterE4 = stack.evaluate(*board);
    EXPECT_EQ(afterE4, freshScore());
    board->unmakeMove();
    testing::play(*board, "d2d4");
    EXPECT_EQ(stack.evaluate(*board), freshScore());
    EXPECT_NE(stack.evaluate(*board), afterE4);
    board->unmakeMove();
    testing::play(*board, "e2e4");
    const std::int64_t updatesBefore = stack.updates, reusesBefore = stack.reuses;
    EXPECT_EQ(stack.evaluate(*board), afterE4);
    // The slot of e2e4 was overwritten by d2d4's, so it is brought forward again.
    EXPECT_EQ(stack.updates, updatesBefore + 1);
    EXPECT_EQ(stack.evaluate(*board), afterE4);
    EXPECT_EQ(stack.reuses, reusesBefore + 1);
    EXPECT_EQ(stack.refreshes, 1);
}

}  // namespace
}  // namespace qev
