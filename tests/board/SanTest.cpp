#include <gtest/gtest.h>

#include "board/Board.h"
#include "board/San.h"
#include "support/Boards.h"

namespace qev {
namespace {

using testing::boardFromFen;

constexpr const char* Start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
// Knights on b1 and f1 both reach d2.
constexpr const char* Knights = "4k3/8/8/8/8/8/8/1N2KN2 w - -";
// Rooks on a1 and a5 both reach a3.
constexpr const char* Rooks = "4k3/8/8/R7/8/8/8/R3K3 w - -";
// Queens on a1, a3 and c1 all reach b2: one needs its file, one its rank, one both.
constexpr const char* Queens = "8/7k/8/8/8/Q7/8/Q1Q1K3 w - -";
constexpr const char* Promotion = "3r3k/4P3/8/8/8/8/8/4K3 w - -";
constexpr const char* Castling = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -";
constexpr const char* EnPassant = "4k3/8/8/3pP3/8/8/8/4K3 w - d6";
// Pawns on c4 and e4 both take on d5.
constexpr const char* TwoPawns = "4k3/8/8/3p4/2P1P3/8/8/4K3 w - -";
constexpr const char* BackRank = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -";
constexpr const char* BackRankWithHole = "6k1/5pp1/8/8/8/8/5PPP/3R2K1 w - -";
constexpr const char* Scholar = "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq -";
constexpr const char* BlackToMove = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3";

struct ReadCase {
    const char* fen;
    const char* text;
    const char* move;  // in coordinate notation; empty when the text names no single legal move
};

constexpr ReadCase ReadCases[] = {
    {Start, "Nf3", "g1f3"},
    {Start, "e4", "e2e4"},
    {Start, "Nf3+", "g1f3"},  // the suffix is not checked
    {Start, "Ngf3", "g1f3"},  // more than is needed, but right
    {Start, "Ng1f3", "g1f3"},
    {Start, "Nbf3", ""},  // wrong origin
    {Start, "Nxf3", ""},  // no capture there
    {Start, "e5", ""},
    {Start, "nf3", ""},
    {Start, "Pe4", ""},
    {Start, "Ke2", ""},
    {Start, "O-O", ""},
    {Start, "Nf3++", ""},
    {Start, "", ""},
    {Start, "x", ""},
    {Start, "Nf9", ""},
    {BlackToMove, "Nf6", "g8f6"},
    {BlackToMove, "e5", "e7e5"},
    {Knights, "Nd2", ""},  // ambiguous
    {Knights, "Nbd2", "b1d2"},
    {Knights, "Nfd2", "f1d2"},
    {Knights, "N1d2", ""},  // the rank tells these two apart no more than nothing does
    {Rooks, "Ra3", ""},
    {Rooks, "R1a3", "a1a3"},
    {Rooks, "R5a3", "a5a3"},
    {Rooks, "Raa3", ""},
    {Queens, "Qb2", ""},
    {Queens, "Qab2", ""},
    {Queens, "Q1b2", ""},
    {Queens, "Qa1b2", "a1b2"},
    {Queens, "Q3b2", "a3b2"},
    {Queens, "Qcb2", "c1b2"},
    {Promotion, "e8=Q+", "e7e8Q"},
    {Promotion, "e8Q", "e7e8Q"},
    {Promotion, "e8=N", "e7e8N"},
    {Promotion, "e8=R", "e7e8R"},
    {Promotion, "e8=B", "e7e8B"},
    {Promotion, "exd8=Q", "e7d8Q"},
    {Promotion, "exd8=q", "e7d8Q"},  // the piece in lower case, as people type it
    {Promotion, "e8=n", "e7e8N"},
    {Promotion, "e8b", "e7e8B"},
    {Promotion, "e8=k", ""},
    {Promotion, "e8", ""},  // a promotion needs its piece
    {Promotion, "e8=K", ""},
    {Promotion, "e8=P", ""},
    {Promotion, "Ke2=Q", ""},
    {Castling, "O-O", "e1g1"},
    {Castling, "O-O-O", "e1c1"},
    {Castling, "0-0", "e1g1"},
    {Castling, "0-0-0+", "e1c1"},
    {Castling, "Kg1", ""},  // castling is written as castling
    {Castling, "Kf1", "e1f1"},
    {Castling, "O-O-O-O", ""},
    {EnPassant, "exd6", "e5d6"},
    {EnPassant, "ed6", "e5d6"},
    {EnPassant, "e6", "e5e6"},
    {EnPassant, "exd5", ""},
    {TwoPawns, "cxd5", "c4d5"},
    {TwoPawns, "exd5", "e4d5"},
    {TwoPawns, "xd5", ""},
    {TwoPawns, "d5", ""},
    {BackRank, "Rd8", "d1d8"},
    {BackRank, "Rd8#", "d1d8"},
    {Scholar, "Qxf7#", "h5f7"},
    {Scholar, "Qf7", "h5f7"},  // the capture mark may be left out
};

TEST(San, ReadsTheOneLegalMoveItNames) {
    for (const ReadCase& c : ReadCases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.text);
        auto board = boardFromFen(c.fen);
        const std::uint64_t key = board->positionKey();
        const Move move = parseSan(*board, c.text);
        if (*c.move == '\0') {
            EXPECT_TRUE(move.isEmpty()) << moveToText(move);
        } else {
            EXPECT_EQ(moveToText(move), c.move);
            // The move exactly as generated, every field included.
            EXPECT_EQ(move, parseMove(*board, c.move));
        }
        EXPECT_EQ(board->positionKey(), key);
        EXPECT_EQ(board->historyCount, 0);
    }
}

struct WriteCase {
    const char* fen;
    const char* move;  // in coordinate notation
    const char* san;
};

constexpr WriteCase WriteCases[] = {
    {Start, "g1f3", "Nf3"},
    {Start, "e2e4", "e4"},
    {Knights, "b1d2", "Nbd2"},
    {Knights, "f1d2", "Nfd2"},
    {Knights, "b1c3", "Nc3"},
    {Rooks, "a1a3", "R1a3"},
    {Rooks, "a5a3", "R5a3"},
    {Rooks, "a1b1", "Rb1"},
    {Queens, "a1b2", "Qa1b2"},
    {Queens, "a3b2", "Q3b2"},
    {Queens, "c1b2", "Qcb2"},
    {Promotion, "e7e8Q", "e8=Q+"},
    {Promotion, "e7e8N", "e8=N"},
    {Promotion, "e7e8R", "e8=R+"},
    {Promotion, "e7d8B", "exd8=B"},
    {Castling, "e1g1", "O-O"},
    {Castling, "e1c1", "O-O-O"},
    {Castling, "a1a8", "Rxa8+"},
    {EnPassant, "e5d6", "exd6"},
    {TwoPawns, "c4d5", "cxd5"},
    {BackRank, "d1d8", "Rd8#"},
    {BackRankWithHole, "d1d8", "Rd8+"},
    {Scholar, "h5f7", "Qxf7#"},
    {BlackToMove, "b8c6", "Nc6"},
};

TEST(San, WritesTheShortestTextThatTellsTheMoveApart) {
    for (const WriteCase& c : WriteCases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        auto board = boardFromFen(c.fen);
        const Move move = parseMove(*board, c.move);
        ASSERT_FALSE(move.isEmpty());
        EXPECT_EQ(moveToSan(*board, move), c.san);
        EXPECT_EQ(board->historyCount, 0);
    }
    // Not legal here: no text.
    Board board;
    Move illegal;
    illegal.from = 12;  // e2e5
    illegal.to = 36;
    EXPECT_EQ(moveToSan(board, illegal), "");
    EXPECT_EQ(moveToSan(board, Move()), "");
}

// Every legal move's text reads back as that move, in positions full of the special cases.
TEST(San, EveryLegalMoveReadsBackFromItsText) {
    for (const char* fen : {Start, Knights, Rooks, Queens, Promotion, Castling, EnPassant, TwoPawns, Scholar,
                            "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
                            "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - -"}) {
        SCOPED_TRACE(fen);
        auto board = boardFromFen(fen);
        const auto list = board->generateMoves();
        for (int i = 0; i < list->count; ++i) {
            const std::string text = moveToSan(*board, list->moves[i]);
            EXPECT_EQ(parseSan(*board, text), list->moves[i]) << text;
        }
    }
}

}  // namespace
}  // namespace qev
