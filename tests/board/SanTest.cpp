/*
 * Checks standard algebraic notation as a round trip: a coordinate move is turned into a Move by
 * parseMove, written by moveToSan and read back by parseSan, which must give the same move. A
 * table fixes the exact text for selected cases, a busy position tries its whole move list, and a
 * last test covers looser spellings and refusals.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/Board.h"
#include "board/San.h"
#include "support/Boards.h"

namespace qev {
namespace {

struct SanCase {
    const char* fen;
    const char* move;  // coordinates
    const char* san;
};

// In the queen case h4 shares its file with h1 and its rank with e4, and all three reach e1, so
// the full square is needed. In e8=N+ the new knight attacks the king on g7, so the check mark
// follows the promotion piece.
constexpr SanCase Cases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", "e4"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3", "Nf3"},
    // Two knights reach d2: the file tells them apart.
    {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "b1d2", "Nbd2"},
    // Two rooks on one file: the rank does.
    {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", "R1a3"},
    // Three queens: neither alone is enough for the one on h4.
    {"1k6/8/8/8/4Q2Q/8/8/K6Q w - - 0 1", "h4e1", "Qh4e1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "O-O-O"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
    {"8/4P1k1/8/8/8/8/8/4K3 w - - 0 1", "e7e8N", "e8=N+"},
    {"k7/8/1K6/8/8/8/8/7R w - - 0 1", "h1h8", "Rh8#"},
    {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "e4d5", "exd5"},
};

TEST(San, WritesTheMoveAndReadsItBack) {
    for (const SanCase& c : Cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        auto board = testing::boardFromFen(c.fen);
        const Move move = parseMove(*board, c.move);
        // An empty move here means the table entry itself is not legal; the assertion ends the
        // whole test, not just this entry.
        ASSERT_FALSE(move.isEmpty());
        // Writing the text must not change the position, since parseSan reads against the same
        // board afterwards.
        const std::string fenBefore = board->toFen();
        EXPECT_EQ(moveToSan(*board, move), c.san);
        EXPECT_EQ(board->toFen(), fenBefore);
        EXPECT_TRUE(sameMove(parseSan(*board, c.san), move));
    }
}

TEST(San, EveryLegalMoveOfABusyPositionHasItsOwnText) {
    auto board = testing::boardFromFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    const auto legal = board->generateMoves();
    for (int i = 0; i < legal->count; ++i) {
        const std::string san = moveToSan(*board, legal->moves[i]);
        SCOPED_TRACE(san);
        // If two moves shared one text, parseSan could return at most one of them and the
        // comparison would fail for the other.
        EXPECT_TRUE(sameMove(parseSan(*board, san), legal->moves[i]));
    }
}

TEST(San, ReadsZeroCastlingAndAnnotationsAndRefusesWhatIsNoMove) {
    auto board = testing::boardFromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_EQ(moveToText(parseSan(*board, "0-0")), "e1g1");
    EXPECT_EQ(moveToText(parseSan(*board, "O-O-O!?")), "e1c1");
    // From e1 the king cannot reach e3, and the board has no pawn that could play e4.
    EXPECT_TRUE(parseSan(*board, "Ke3").isEmpty());
    EXPECT_TRUE(parseSan(*board, "e4").isEmpty());
    EXPECT_TRUE(parseSan(*board, "").isEmpty());
}

}  // namespace
}  // namespace qev
