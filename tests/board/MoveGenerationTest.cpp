#include <gtest/gtest.h>

#include "board/Board.h"
#include "board/Perft.h"
#include "support/Boards.h"

namespace qev {
namespace {

using testing::boardFromFen;
using testing::movesText;

struct PerftCase {
    const char* fen;
    int depth;
    std::uint64_t nodes;
};

// Published counts; the deepest levels stay within a few seconds in Release.
constexpr PerftCase Cases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1, 20},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3, 8902},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 4865609},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2, 2039},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4, 4085603},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 3, 2812},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 2, 264},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4, 2103487},
};

TEST(MoveGeneration, PublishedPerftCounts) {
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.fen);
        auto board = boardFromFen(c.fen);
        const std::string before = board->toFen();
        const std::uint64_t key = board->positionKey();
        EXPECT_EQ(perft(*board, c.depth), c.nodes);
        EXPECT_EQ(board->toFen(), before);
        EXPECT_EQ(board->positionKey(), key);
        EXPECT_EQ(board->historyCount, 0);
    }
}

struct OrderCase {
    const char* fen;
    const char* moves;
};

constexpr OrderCase OrderCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
     "b1a3 b1c3 g1f3 g1h3 a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4"},
    // Rooks and king: king steps, then king side, then queen side castling.
    {"4k3/8/8/8/8/8/8/R3K2R w KQ -",
     "a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 a1b1 a1c1 a1d1 e1d1 e1d2 e1e2 e1f2 e1f1 e1g1 e1c1 "
     "h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8 h1g1 h1f1"},
    // f1 attacked: no king side castling, no e1f1 or e1f2.
    {"4kr2/8/8/8/8/8/8/R3K2R w KQ -",
     "a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 a1b1 a1c1 a1d1 e1d1 e1d2 e1e2 e1c1 "
     "h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8 h1g1 h1f1"},
    // b1 may be attacked for queen side castling.
    {"1r2k3/8/8/8/8/8/8/R3K2R w KQ -",
     "a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 a1b1 a1c1 a1d1 e1d1 e1d2 e1e2 e1f2 e1f1 e1g1 e1c1 "
     "h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8 h1g1 h1f1"},
    // En passant after the single step.
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e1d1 e1d2 e1e2 e1f2 e1f1 e5e6 e5d6"},
    // Quiet promotions, then the captures on a8, then on c8, each Q R B N.
    {"r1b4k/1P6/8/8/8/8/8/4K3 w - -",
     "e1d1 e1d2 e1e2 e1f2 e1f1 b7b8Q b7b8R b7b8B b7b8N b7a8Q b7a8R b7a8B b7a8N b7c8Q b7c8R b7c8B b7c8N"},
    // A pinned rook moves along the pin only, capture of the pinner included.
    {"4r1k1/8/8/8/8/8/4R3/4K3 w - -", "e1d1 e1d2 e1f2 e1f1 e2e3 e2e4 e2e5 e2e6 e2e7 e2e8"},
    // In check from a rook on the file: king moves off it and interpositions.
    {"4r1k1/8/8/8/8/R7/8/4K3 w - -", "e1d1 e1d2 e1f2 e1f1 a3e3"},
    {"6k1/8/8/8/8/8/N7/K7 w - -", "a1b1 a1b2 a2b4 a2c3 a2c1"},
};

TEST(MoveGeneration, FixedOrder) {
    for (const auto& c : OrderCases) {
        SCOPED_TRACE(c.fen);
        auto board = boardFromFen(c.fen);
        EXPECT_EQ(movesText(*board), c.moves);
    }
}

const Move* findMove(const MoveList& list, const char* text) {
    for (int i = 0; i < list.count; ++i) {
        if (moveToText(list.moves[i]) == text) return &list.moves[i];
    }
    return nullptr;
}

TEST(MoveGeneration, MoveFields) {
    auto board = boardFromFen("4k3/8/8/8/8/8/8/R3K2R w KQ -");
    auto list = board->generateMoves();
    const Move* castle = findMove(*list, "e1g1");
    ASSERT_NE(castle, nullptr);
    EXPECT_EQ(castle->castling, KingSide);
    EXPECT_EQ(castle->piece, King);
    EXPECT_EQ(findMove(*list, "e1c1")->castling, QueenSide);
    EXPECT_EQ(findMove(*list, "a1a8")->givesCheck, 1);
    EXPECT_EQ(findMove(*list, "a1a7")->givesCheck, 0);
    EXPECT_EQ(findMove(*list, "a1a7")->capturedColour, Empty);

    board = boardFromFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6");
    list = board->generateMoves();
    const Move* enPassant = findMove(*list, "e5d6");
    ASSERT_NE(enPassant, nullptr);
    EXPECT_EQ(enPassant->isCapture, 1);
    EXPECT_EQ(enPassant->capturedColour, Empty);
    EXPECT_EQ(enPassant->capturedPiece, Pawn);

    // Of the twelve promotions only the Q and R captures on c8 give check.
    board = boardFromFen("r1b4k/1P6/8/8/8/8/8/4K3 w - -");
    list = board->generateMoves();
    for (int i = 0; i < list->count; ++i) {
        const Move& move = list->moves[i];
        if (move.piece != Pawn) continue;
        const std::string text = moveToText(move);
        EXPECT_EQ(move.givesCheck, text == "b7c8Q" || text == "b7c8R") << text;
        EXPECT_EQ(move.isPromotion, 1);
        EXPECT_EQ(move.isCapture, move.to != 57) << text;
    }

    // orderMark: 1 for a capture of an undefended piece, 0 for a defended one.
    board = boardFromFen("4k3/8/8/2n1p3/8/3N4/8/4K3 w - -");
    list = board->generateMoves();
    EXPECT_EQ(findMove(*list, "d3c5")->orderMark, 1);
    board = boardFromFen("4k3/8/3p4/2n5/8/3N4/8/4K3 w - -");
    list = board->generateMoves();
    EXPECT_EQ(findMove(*list, "d3c5")->orderMark, 0);
    EXPECT_EQ(findMove(*list, "d3c5")->capturedPiece, Knight);
    EXPECT_EQ(findMove(*list, "d3c5")->capturedColour, Black);
}

TEST(MoveGeneration, CapturesAreTheCapturingSubsetInOrder) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
        "r1b4k/1P6/8/8/8/8/8/4K3 w - -",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        auto board = boardFromFen(fen);
        const auto all = board->generateMoves();
        const auto captures = board->generateCaptures();
        int next = 0;
        for (int i = 0; i < all->count; ++i) {
            if (!all->moves[i].isCapture) continue;
            ASSERT_LT(next, captures->count);
            EXPECT_TRUE(all->moves[i] == captures->moves[next]) << moveToText(all->moves[i]);
            ++next;
        }
        EXPECT_EQ(next, captures->count);
    }
    auto board = boardFromFen("r1b4k/1P6/8/8/8/8/8/4K3 w - -");
    EXPECT_EQ(board->generateCaptures()->count, 8);
}

TEST(MoveGeneration, NoCastlingIntoCornerWhoseRookWasCaptured) {
    // Black takes the h1 rook; the other rook later stands on h1 with the king unmoved.
    auto board = boardFromFen("4k3/8/8/8/8/8/6b1/R3K2R b KQ -");
    for (const char* text : {"g2h1", "a1a2", "h1a8", "a2h2", "e8d8", "h2h1", "d8e8"}) {
        const Move move = parseMove(*board, text);
        ASSERT_FALSE(move.isEmpty()) << text;
        board->makeMove(move);
    }
    EXPECT_EQ(board->castlingRights[White] & KingSide, KingSide);  // rights themselves are kept
    const auto list = board->generateMoves();
    for (int i = 0; i < list->count; ++i) EXPECT_EQ(list->moves[i].castling, NoCastling);
}

// Legality and checks are mostly read from pins and check squares; playing each move must agree.
// Two plies deep from positions rich in pins, discovered and double checks, en passant and promotions.
void expectMovesAgreeWithPlayedPosition(Board& board, int depth) {
    const auto list = board.generateMoves();
    for (int i = 0; i < list->count; ++i) {
        const Move& move = list->moves[i];
        board.makeMove(move);
        EXPECT_FALSE(board.isAttacked(board.kingSquare[move.colour], move.colour)) << moveToText(move) << " " << board.toFen();
        EXPECT_EQ(move.givesCheck, board.isAttacked(board.kingSquare[board.sideToMove], board.sideToMove))
            << moveToText(move) << " " << board.toFen();
        if (depth > 1) expectMovesAgreeWithPlayedPosition(board, depth - 1);
        board.unmakeMove();
    }
}

TEST(MoveGeneration, LegalityAndChecksAgreeWithPlayedPosition) {
    const char* fens[] = {
        "4k3/8/8/8/8/8/4N3/4R1K1 w - -",                       // knight uncovers the rook
        "4k3/4r3/8/8/1b6/8/3NB3/R3K3 w Q -",                     // pinned on a file and a diagonal
        "8/8/8/KPp4r/8/8/8/4k3 w - c6",                          // en passant would uncover the king
        "r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq -",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - -",
        "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3",
        "3k4/3r4/8/3N4/8/8/3K4/8 w - -",                         // a pinned knight has no move
        "7k/8/8/4N3/8/8/8/B3K3 w - -",                           // Nf7 and Ng6 check twice at once
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        auto board = boardFromFen(fen);
        expectMovesAgreeWithPlayedPosition(*board, 2);
    }
}

TEST(MoveGeneration, MaximalPositionFitsTheList) {
    // The position with the most legal moves known: 218.
    auto board = boardFromFen("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - -");
    EXPECT_EQ(board->generateMoves()->count, 218);
}

}  // namespace
}  // namespace qev
