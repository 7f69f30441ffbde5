#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "board/Board.h"
#include "board/Random.h"
#include "search/MovePicker.h"
#include "search/Search.h"
#include "support/Boards.h"

namespace qev {
namespace {

using testing::boardFromFen;
using testing::expectSameMoves;

constexpr int Ply = 1;

class MovePickerTest : public ::testing::Test {
protected:
    std::unique_ptr<Search> search = std::make_unique<Search>(EvaluationParameters());
    std::unique_ptr<MovePicker> picker = std::make_unique<MovePicker>();
    MoveList list;
    std::uint32_t random = 7;

    // Every move the picker yields, in its order; after skipAfter moves the quiet ones that give
    // no check are no longer wanted.
    MoveList drain(int skipAfter = -1) {
        MoveList yielded;
        for (Move move; picker->next(move);) {
            EXPECT_LT(yielded.count, MoveListCapacity);
            if (yielded.count >= MoveListCapacity) break;
            yielded.moves[yielded.count++] = move;
            if (yielded.count == skipAfter) picker->skipQuietMoves();
        }
        return yielded;
    }

    // The order of the stages: the table's move, the captures and promotions that keep material,
    // the killers and the counter-move, the other quiet moves, the losing captures.
    int stageOf(Board& board, const Move& move, const Move& tableMove) {
        if (sameMove(move, tableMove)) return 0;
        if (move.isCapture || move.isPromotion) return MovePicker::losesMaterial(board, move) ? 4 : 1;
        const Move last = board.historyCount > 0 ? board.history[board.historyCount - 1].move : Move();
        const Move counter = last.isEmpty() ? Move() : search->counterMoves[last.colour][last.from][last.to];
        for (const Move& special : {search->killers[Ply][0], search->killers[Ply][1], counter}) {
            if (!special.isEmpty() && sameMove(move, special)) return 2;
        }
        return 3;
    }

    void expectStageOrder(Board& board, const MoveList& yielded, const Move& tableMove) {
        int previous = 0;
        for (int i = 0; i < yielded.count; ++i) {
            const int stage = stageOf(board, yielded.moves[i], tableMove);
            EXPECT_GE(stage, previous) << moveToText(yielded.moves[i]);
            previous = stage;
        }
    }

    const Move& anyOf(const MoveList& moves) { return moves.moves[nextRandom(random) % moves.count]; }
};

// At every node two plies from the perft positions the picker yields each legal move once,
// stage by stage: with nothing known, with the position's own moves as the table move and
// killers (some of them captures here), and with other positions' moves, stale or illegal here.
TEST_F(MovePickerTest, YieldsEachLegalMoveOnceInStageOrder) {
    MoveList foreign;
    for (const char* fen : testing::PerftPositions) {
        auto board = boardFromFen(fen);
        const auto moves = board->generateMoves();
        for (int i = 0; i < moves->count && foreign.count < MoveListCapacity; ++i) foreign.moves[foreign.count++] = moves->moves[i];
    }
    for (auto& side : search->quietHistory)
        for (auto& from : side)
            for (int& score : from) score = nextRandom(random) - RandomMax / 2;

    for (const char* fen : testing::PerftPositions) {
        SCOPED_TRACE(fen);
        auto board = boardFromFen(fen);
        testing::walkPositions(*board, 2, [&](Board& position) {
            SCOPED_TRACE(position.toFen());
            const auto all = position.generateMoves();
            if (all->count == 0) return;
            const Move last = position.historyCount > 0 ? position.history[position.historyCount - 1].move : Move();
            for (int variant = 0; variant < 3; ++variant) {
                const MoveList& source = variant == 1 ? *all : foreign;
                const Move tableMove = variant == 0 ? Move() : anyOf(source);
                search->killers[Ply][0] = variant == 0 ? Move() : anyOf(source);
                search->killers[Ply][1] = variant == 0 ? Move() : anyOf(source);
                if (!last.isEmpty()) search->counterMoves[last.colour][last.from][last.to] = variant == 0 ? Move() : anyOf(source);
                picker->startNode(*search, position, list, tableMove, Ply);
                const MoveList yielded = drain();
                expectSameMoves(yielded, *all);
                expectStageOrder(position, yielded, position.legalMove(tableMove));
                if (variant == 1) {
                    EXPECT_TRUE(sameMove(yielded.moves[0], tableMove));
                }

                // A list given whole: the same moves in the same stages.
                list = *all;
                picker->startList(*search, position, list, tableMove, Ply);
                const MoveList fromList = drain();
                expectSameMoves(fromList, *all);
                expectStageOrder(position, fromList, position.legalMove(tableMove));
            }

            // Once the quiet moves are not wanted, only those that give no check are left out.
            picker->startNode(*search, position, list, Move(), Ply);
            const MoveList skipped = drain(2);
            for (int i = 0; i < all->count; ++i) {
                const Move& move = all->moves[i];
                int times = 0;
                for (int j = 0; j < skipped.count; ++j) times += sameMove(skipped.moves[j], move);
                EXPECT_LE(times, 1) << moveToText(move);
                if (times == 0) {
                    EXPECT_TRUE(!move.isCapture && !move.isPromotion && !move.givesCheck) << moveToText(move);
                }
            }
            for (int j = 2; j < skipped.count; ++j) {
                const Move& move = skipped.moves[j];
                EXPECT_TRUE(move.isCapture || move.isPromotion || move.givesCheck) << moveToText(move);
            }

            // The quiescence search: the captures, or every evasion in check.
            const int side = position.sideToMove;
            const bool inCheck = position.isAttacked(position.kingSquare[side], side);
            picker->startQuiescence(*search, position, list, inCheck);
            expectSameMoves(drain(), inCheck ? *all : *position.generateCaptures());
        });
    }
}

// Victims of the same worth: the cheaper attacker first, until the capture history prefers the other.
TEST_F(MovePickerTest, CaptureHistoryOrdersEqualVictims) {
    auto board = boardFromFen("3k4/8/8/3q4/8/4N3/8/3RK3 w - - 0 1");
    Move first;
    picker->startNode(*search, *board, list, Move(), Ply);
    ASSERT_TRUE(picker->next(first));
    EXPECT_EQ(moveToText(first), "e3d5");
    search->captureHistory[Rook][testing::square("d5")][Queen] = 10000;
    picker->startNode(*search, *board, list, Move(), Ply);
    ASSERT_TRUE(picker->next(first));
    EXPECT_EQ(moveToText(first), "d1d5");
    // A queen taken before a rook, whatever the history says.
    board = boardFromFen("3k4/8/8/3q4/8/4N3/8/r2RK3 w - - 0 1");
    search->captureHistory[Rook][testing::square("a1")][Rook] = 16384;
    search->captureHistory[Knight][testing::square("d5")][Queen] = -16384;
    picker->startNode(*search, *board, list, Move(), Ply);
    ASSERT_TRUE(picker->next(first));
    EXPECT_EQ(first.capturedPiece, Queen) << moveToText(first);
}

}  // namespace
}  // namespace qev
