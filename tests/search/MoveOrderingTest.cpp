#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/Board.h"
#include "board/Random.h"
#include "search/MoveOrdering.h"
#include "search/Search.h"
#include "support/Boards.h"

namespace qev {
namespace {

struct MoveSpec {
    int piece, from, to;
    int capturedPiece = -1;  // -1: no capture
    int orderMark = 0;
    int promotion = 0;       // 0: no promotion
    bool givesCheck = false;
    int castling = NoCastling;
    int colour = White;
};

Move make(const MoveSpec& spec) {
    Move move;
    move.piece = static_cast<std::int8_t>(spec.piece);
    move.from = static_cast<std::int8_t>(spec.from);
    move.to = static_cast<std::int8_t>(spec.to);
    move.colour = static_cast<std::int8_t>(spec.colour);
    if (spec.capturedPiece >= 0) {
        move.isCapture = 1;
        move.capturedPiece = static_cast<std::int8_t>(spec.capturedPiece);
        move.capturedColour = static_cast<std::int8_t>(opponent(spec.colour));
    } else {
        move.capturedColour = Empty;
    }
    move.orderMark = static_cast<std::int16_t>(spec.orderMark);
    if (spec.promotion != 0) {
        move.isPromotion = 1;
        move.promotion = static_cast<std::int8_t>(spec.promotion);
    }
    move.givesCheck = spec.givesCheck;
    move.castling = static_cast<std::int8_t>(spec.castling);
    return move;
}

// The history tables are program-wide; each test starts from zero and leaves them as it found them.
class MoveOrderingTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(saved, historyScores, sizeof saved);
        std::memset(historyScores, 0, sizeof historyScores);
        seedRandom(7);
    }
    void TearDown() override { std::memcpy(historyScores, saved, sizeof saved); }
    int saved[2][64][64];
};

struct KeyCase {
    const char* name;
    MoveSpec move;
    int key;
};

const KeyCase KeyCases[] = {
    {"quiet queen promotion", {Pawn, 52, 60, -1, 0, Queen}, 140},
    {"quiet knight promotion", {Pawn, 52, 60, -1, 0, Knight}, 110},
    {"queen promotion taking a defended rook", {Pawn, 52, 61, Rook, 0, Queen}, 143},
    {"queen promotion giving check", {Pawn, 52, 60, -1, 0, Queen, true}, 1},
    {"quiet check", {Knight, 21, 38, -1, 0, 0, true}, 1},
    {"queen takes defended pawn", {Queen, 3, 51, Pawn}, -4},
    {"queen takes defended pawn with check", {Queen, 3, 51, Pawn, 0, 0, true}, 1},
    {"queen takes undefended pawn", {Queen, 3, 51, Pawn, 1}, 0},
    {"knight takes undefended rook", {Knight, 21, 38, Rook, 1}, 3},
    {"knight takes defended rook with check", {Knight, 21, 38, Rook, 0, 0, true}, 2},
    {"pawn takes defended pawn", {Pawn, 28, 35, Pawn}, 0},
    {"quiet move", {Bishop, 5, 26}, 0},
};

TEST_F(MoveOrderingTest, OrderKeys) {
    for (const auto& c : KeyCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(orderKey(make(c.move)), c.key);
    }
}

TEST_F(MoveOrderingTest, AdvanceMeansPawnToTheLastTwoRanks) {
    EXPECT_TRUE(isAdvance(make({Pawn, 40, 48})));
    EXPECT_FALSE(isAdvance(make({Pawn, 39, 47})));
    EXPECT_FALSE(isAdvance(make({Rook, 40, 48})));
    EXPECT_TRUE(isAdvance(make({Pawn, 23, 15, -1, 0, 0, false, NoCastling, Black})));
    EXPECT_FALSE(isAdvance(make({Pawn, 24, 16, -1, 0, 0, false, NoCastling, Black})));
}

// Returns the order compareMoves gives: "a" or "b".
std::string first(Move a, Move b) { return compareMoves(a, b) < 0 ? "a" : "b"; }

TEST_F(MoveOrderingTest, CompareRules) {
    // 1. Higher key: a capture with key 2 before a quiet check before a quiet move.
    EXPECT_EQ(first(make({Knight, 1, 18, -1, 0, 0, true}), make({Knight, 21, 38, Rook, 0, 0, false})), "b");
    EXPECT_EQ(first(make({Knight, 1, 18, -1, 0, 0, true}), make({Bishop, 5, 26})), "a");
    // A defended pawn taken by the queen sorts after every quiet move.
    EXPECT_EQ(first(make({Queen, 3, 51, Pawn}), make({Pawn, 8, 16})), "b");
    // 2. Equal positive keys: the promotion first.
    EXPECT_EQ(first(make({Knight, 1, 18, -1, 0, 0, true}), make({Pawn, 52, 60, -1, 0, Queen, true})), "b");
    // 4. Keys 0: a capture before a quiet move.
    EXPECT_EQ(first(make({Bishop, 5, 26}), make({Pawn, 28, 35, Pawn})), "b");
    // 5. A pawn advance before any other quiet move, even castling.
    EXPECT_EQ(first(make({King, 4, 6, -1, 0, 0, false, KingSide}), make({Pawn, 44, 52})), "b");
    // 6. The higher history score first.
    historyScores[White][1][18] = 3;
    EXPECT_EQ(first(make({King, 4, 6, -1, 0, 0, false, KingSide}), make({Knight, 1, 18})), "b");
    historyScores[Black][1][18] = 5;  // another colour's entry does not count
    EXPECT_EQ(first(make({Knight, 6, 21}), make({Knight, 1, 18})), "b");
}

TEST_F(MoveOrderingTest, TiesMarkTheMovesAndDrawTheGenerator) {
    // 3. Equal negative keys: both marked, then the random rule.
    Move queenTakes = make({Queen, 3, 51, Pawn});
    Move otherQueenTakes = make({Queen, 3, 11, Pawn});
    seedRandom(99);
    const bool oddFirst = nextRandom() % 2 == 1;
    seedRandom(99);
    EXPECT_EQ(compareMoves(queenTakes, otherQueenTakes) < 0, oddFirst);
    EXPECT_EQ(queenTakes.orderMark, -1);
    EXPECT_EQ(otherQueenTakes.orderMark, -1);

    // 7. Equal history scores mark both moves even when the piece kind decides.
    Move knight = make({Knight, 1, 18, Pawn, 1});  // an undefended pawn: key 0 while marked 1
    Move bishop = make({Bishop, 2, 9, Pawn, 1});
    EXPECT_LT(compareMoves(knight, bishop), 0);
    EXPECT_EQ(knight.orderMark, -1);
    EXPECT_EQ(bishop.orderMark, -1);
    EXPECT_EQ(orderKey(knight), -1);  // the mark has turned the capture into a defended one

    // 8. The same pair ends in a draw each time and never compares equal.
    Move a = make({Rook, 0, 1}), b = make({Rook, 7, 6});
    for (int seed = 0; seed < 8; ++seed) {
        seedRandom(seed);
        const bool odd = nextRandom() % 2 == 1;
        seedRandom(seed);
        const int answer = compareMoves(a, b);
        EXPECT_NE(answer, 0);
        EXPECT_EQ(answer < 0, odd);
    }
}

TEST_F(MoveOrderingTest, QuietMovesSortByPieceKind) {
    MoveList list;
    const MoveSpec specs[] = {
        {Pawn, 8, 16}, {King, 4, 12}, {Queen, 3, 11}, {Rook, 0, 1}, {Bishop, 5, 26},
        {Knight, 1, 18}, {King, 4, 6, -1, 0, 0, false, KingSide},
    };
    for (const auto& spec : specs) list.moves[list.count++] = make(spec);
    sortMoves(list);
    std::string order;
    for (int i = 0; i < list.count; ++i) order += moveToText(list.moves[i]) + " ";
    EXPECT_EQ(order, "e1g1 b1c3 f1c4 a1b1 d1d2 e1e2 a2a3 ");
}

TEST_F(MoveOrderingTest, SortStaysInsideTheList) {
    // Every pair ties down to the random rule, the comparator's least orderly answer.
    for (int trial = 0; trial < 50; ++trial) {
        MoveList list;
        for (int i = 0; i < MoveListCapacity; ++i) list.moves[i] = make({Rook, 63, 62, -1, 7});
        list.count = 1 + trial % 12;
        for (int i = 0; i < list.count; ++i) list.moves[i] = make({Rook, i, i + 8});
        sortMoves(list);
        int seen = 0;
        for (int i = 0; i < list.count; ++i) {
            EXPECT_EQ(list.moves[i].to, list.moves[i].from + 8);
            seen |= 1 << list.moves[i].from;
        }
        EXPECT_EQ(seen, (1 << list.count) - 1);  // a permutation of the same moves
        for (int i = list.count; i < MoveListCapacity; ++i) ASSERT_EQ(list.moves[i].orderMark, 7);
    }
}

// The ordering of a real position with the variation and the table.
class OrderMovesTest : public MoveOrderingTest {
protected:
    Search search{EvaluationParameters()};
    std::unique_ptr<Board> board = testing::boardFromFen("8/8/1p4k1/8/8/8/3P4/R3K3 w Q - 0 1");

    std::string frontAfterOrdering(int ply, int iterationDepth) {
        const auto list = board->generateMoves();
        search.iterationDepth = iterationDepth;
        search.orderMoves(*list, ply, board->positionKey());
        return moveToText(list->moves[0]);
    }
    void setPrevious(int index, const char* text) { search.previousPV[index] = parseMove(*board, text); }
};

TEST_F(OrderMovesTest, VariationMoveThenTableMoveComeFirst) {
    search.hashTable->store(board->positionKey(), 3, 0, parseMove(*board, "a1a5"), ExactScore);
    setPrevious(0, "e1f1");
    // The sort alone would put castling first.
    EXPECT_EQ(frontAfterOrdering(0, 1), "e1c1");  // first iteration: no variation, no table
    EXPECT_EQ(frontAfterOrdering(0, 2), "e1f1");  // the root follows the variation

    // At ply 1 the root row disagrees with the previous variation: the table's move comes first.
    search.pv[0][0] = parseMove(*board, "a1a2");
    EXPECT_EQ(frontAfterOrdering(1, 2), "a1a5");
    EXPECT_FALSE(search.followPV);

    // Still on the variation, but its move is not in this list: nothing comes forward, not even the table's.
    search.pv[0][0] = search.previousPV[0];
    setPrevious(1, "h7h8");
    EXPECT_EQ(frontAfterOrdering(1, 2), "e1c1");
    EXPECT_TRUE(search.followPV);

    // An empty move at the start of the variation ends the following.
    search.pv[0][0] = search.previousPV[0] = Move();
    EXPECT_EQ(frontAfterOrdering(1, 2), "a1a5");

    // A table entry without a move brings nothing forward.
    search.hashTable->store(board->positionKey(), 3, 0, UpperBound);
    EXPECT_EQ(frontAfterOrdering(1, 2), "e1c1");
}

TEST_F(OrderMovesTest, DeepQuiescencePliesFollowNoVariation) {
    // Past the last row there is no variation; ordering must not read beyond the table.
    search.hashTable->store(board->positionKey(), 3, 0, parseMove(*board, "a1a5"), ExactScore);
    for (int i = 0; i < MaxPly; ++i) search.pv[0][i] = search.previousPV[i] = parseMove(*board, "e1f1");
    EXPECT_EQ(frontAfterOrdering(MaxPly + 20, 5), "a1a5");
    EXPECT_FALSE(search.followPV);
}

}  // namespace
}  // namespace qev
