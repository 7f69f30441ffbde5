/*
 * Checks the text form of moves in both directions: moveToText with rankText and fileText writes
 * it, parseMove and parseMoveEitherCase read it against the legal moves of a board. Positions come
 * from a default Board or from boardFromFen, and reading must leave the board as it was. A refused
 * text yields the empty move, so the tests look at isEmpty or at from and to both being 0.
 */
#include <gtest/gtest.h>

#include "board/Board.h"
#include "support/Boards.h"

namespace qev {
namespace {

using testing::boardFromFen;

TEST(MoveText, TextOfMoves) {
    EXPECT_EQ(moveToText(Move()), "a1a1");
    Move promotion;
    // Squares count from a1 = 0 along the ranks: 49 = 6 * 8 + 1 is b7 and 56 = 7 * 8 is a8.
    promotion.from = 49;
    promotion.to = 56;
    promotion.isPromotion = 1;
    promotion.promotion = Bishop;
    EXPECT_EQ(moveToText(promotion), "b7a8B");
    promotion.promotion = 0;  // no piece letter of its own
    EXPECT_EQ(moveToText(promotion), "b7a8K");
    // 70 is past the last square, 63: 70 = 8 * 8 + 6 still gives file g, while the rank stays at 8
    // instead of becoming 9.
    EXPECT_EQ(rankText(70), "8");
    EXPECT_EQ(fileText(70), "g");
}

TEST(MoveText, ParseAcceptsOnlyLegalMovesAndIgnoresTrailingText) {
    Board board;
    const Move move = parseMove(board, "e2e4");
    EXPECT_EQ(move.from, 12);
    EXPECT_EQ(move.to, 28);
    EXPECT_EQ(move.piece, Pawn);
    EXPECT_EQ(move.colour, White);
    EXPECT_EQ(move.capturedColour, Empty);
    EXPECT_EQ(move.isCapture + move.isPromotion + move.promotion + move.capturedPiece + move.givesCheck, 0);
    for (const char* text : {"e2e4xyz", "e2e4\n"}) EXPECT_EQ(moveToText(parseMove(board, text)), "e2e4") << text;
    // Refused in turn: an unreachable square, a Black pawn with White to move, upper case, too
    // short, empty, squares off the board, and a knight moved like a rook.
    for (const char* text : {"e2e5", "e7e5", "E2E4", "e2", "", "i2i4", "e0e4", "e9e4", "b1b3"}) {
        const Move none = parseMove(board, text);
        EXPECT_EQ(none.from, 0) << text;
        EXPECT_EQ(none.to, 0) << text;
    }
    EXPECT_EQ(board.historyCount, 0);
}

// The piece of parseMove, then of parseMoveEitherCase, which differ only in the lower-case letters.
TEST(MoveText, PromotionLetterChoosesThePiece) {
    auto board = boardFromFen("7k/4P3/8/8/8/8/8/4K3 w - -");
    struct Case {
        const char* text;
        int piece;
        int eitherCasePiece;
    };
    // Just the fifth character counts, so in e7e8nb the b is ignored; k and K name no promotion
    // piece and fall back to the queen.
    constexpr Case Cases[] = {
        {"e7e8Q", Queen, Queen}, {"e7e8", Queen, Queen},    {"e7e8q", Queen, Queen},   {"e7e8n", Queen, Knight},
        {"e7e8b", Queen, Bishop}, {"e7e8r", Queen, Rook},   {"e7e8x", Queen, Queen},   {"e7e8k", Queen, Queen},
        {"e7e8K", Queen, Queen},  {"e7e8N", Knight, Knight}, {"e7e8R", Rook, Rook},    {"e7e8B", Bishop, Bishop},
        {"e7e8nb", Queen, Knight},
    };
    for (const Case& c : Cases) {
        const Move move = parseMove(*board, c.text);
        EXPECT_EQ(move.isPromotion, 1) << c.text;
        EXPECT_EQ(move.promotion, c.piece) << c.text;
        const Move eitherCase = parseMoveEitherCase(*board, c.text);
        EXPECT_EQ(eitherCase.isPromotion, 1) << c.text;
        EXPECT_EQ(eitherCase.promotion, c.eitherCasePiece) << c.text;
    }
    // Only the promotion letter may be lower case: the squares are as parseMove reads them.
    for (const char* text : {"E7E8n", "e7e9n", "e7"}) EXPECT_TRUE(parseMoveEitherCase(*board, text).isEmpty()) << text;
    // A king move has no promotion, so the n is dropped as trailing text.
    EXPECT_EQ(moveToText(parseMoveEitherCase(*board, "e1d1n")), "e1d1");
}

TEST(MoveText, CastlingAndEnPassantAsKingAndPawnMoves) {
    auto board = boardFromFen("4k3/8/8/8/8/8/8/4K2R w K -");
    EXPECT_EQ(parseMove(*board, "e1g1").castling, KingSide);
    EXPECT_EQ(parseMove(*board, "e1g1").piece, King);
    // Castling is written as the king's two-square step; the king moving onto its own rook is
    // refused.
    EXPECT_TRUE(parseMove(*board, "e1h1").isEmpty());
    board = boardFromFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6");
    const Move enPassant = parseMove(*board, "e5d6");
    EXPECT_EQ(enPassant.isCapture, 1);
    // The target square d6 is empty, hence the Empty colour, although a pawn is captured.
    EXPECT_EQ(enPassant.capturedColour, Empty);
    EXPECT_EQ(enPassant.capturedPiece, Pawn);
}

}  // namespace
}  // namespace qev
