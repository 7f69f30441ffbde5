#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "board/Board.h"
#include "board/Perft.h"
#include "board/Random.h"
#include "support/Boards.h"

namespace qev {
namespace {

using testing::boardFromFen;
using testing::movesText;
using testing::expectSameMoves;
using testing::square;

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

// The strong search's stages split the full list: captures and promotions, then the rest.
TEST(MoveGeneration, StagesSplitTheFullList) {
    for (const char* fen : testing::PerftPositions) {
        SCOPED_TRACE(fen);
        auto board = boardFromFen(fen);
        testing::walkPositions(*board, 2, [](Board& position) {
            SCOPED_TRACE(position.toFen());
            const auto all = position.generateMoves();
            const auto captures = position.generateCaptures();
            const Board::LegalityInfo info = position.findLegality();
            MoveList staged;
            position.addCaptures(staged, info, true);
            const int noisy = staged.count;
            for (int i = 0; i < noisy; ++i) EXPECT_TRUE(staged.moves[i].isCapture || staged.moves[i].isPromotion);
            position.addQuietMoves(staged, info);
            for (int i = noisy; i < staged.count; ++i) EXPECT_FALSE(staged.moves[i].isCapture || staged.moves[i].isPromotion);
            expectSameMoves(staged, *all);
            MoveList taken;
            position.addCaptures(taken, info, false);
            expectSameMoves(taken, *captures);
            taken.count = 0;
            position.addCaptures(taken);
            expectSameMoves(taken, *captures);
        });
    }
}

// A move as a table slot or a killer may hold it: the squares and promotion choice, with every
// other field as another position may have left it.
Move staleMove(int from, int to, int promotion, std::uint32_t& random) {
    Move move;
    move.from = static_cast<std::int8_t>(from);
    move.to = static_cast<std::int8_t>(to);
    move.isPromotion = promotion != 0;
    move.promotion = static_cast<std::int8_t>(promotion);
    move.piece = static_cast<std::int8_t>(nextRandom(random) % 6);
    move.colour = static_cast<std::int8_t>(nextRandom(random) % 2);
    move.castling = static_cast<std::int8_t>(nextRandom(random) % 3);
    move.isCapture = static_cast<std::uint8_t>(nextRandom(random) % 2);
    move.capturedPiece = static_cast<std::int8_t>(nextRandom(random) % 6);
    move.capturedColour = static_cast<std::int8_t>(nextRandom(random) % 3);
    move.givesCheck = static_cast<std::uint8_t>(nextRandom(random) % 2);
    move.orderMark = static_cast<std::int16_t>(nextRandom(random));
    return move;
}

// Every pair of squares, and on the last ranks every promotion code (the king's and the pawn's
// too), as the generator's move or as none, near positions rich in special moves.
TEST(MoveGeneration, LegalMoveOfAnySquaresIsTheGeneratedOne) {
    std::uint32_t random = 11;
    for (const char* fen : testing::PerftPositions) {
        SCOPED_TRACE(fen);
        auto board = boardFromFen(fen);
        testing::walkPositions(*board, 1, [&](Board& position) {
            const auto all = position.generateMoves();
            int found = 0;
            for (int from = 0; from < 64; ++from) {
                for (int to = 0; to < 64; ++to) {
                    const bool lastRank = to < 8 || to >= 56;
                    for (int promotion = 0; promotion <= (lastRank ? King : 0); ++promotion) {
                        const Move candidate = staleMove(from, to, promotion, random);
                        Move expected;
                        for (int i = 0; i < all->count; ++i)
                            if (sameMove(all->moves[i], candidate)) expected = all->moves[i];
                        const Move legal = position.legalMove(candidate);
                        ASSERT_TRUE(legal == expected) << position.toFen() << " " << moveToText(candidate);
                        found += !legal.isEmpty();
                    }
                }
            }
            EXPECT_EQ(found, all->count);
        });
    }
}

TEST(MoveGeneration, LegalMoveOfTrickyCases) {
    enum Verdict { Illegal, Quiet, Checks };
    struct Case {
        const char* fen;
        const char* move;  // a fifth letter names the promotion piece; K and P are no piece to promote to
        Verdict verdict;
    };
    const Case cases[] = {
        // Castling: not through, out of or into check; b1 may be attacked; nothing between; rights.
        {"4kr2/8/8/8/8/8/8/R3K2R w KQ -", "e1g1", Illegal},
        {"4kr2/8/8/8/8/8/8/R3K2R w KQ -", "e1c1", Quiet},
        {"4r1k1/8/8/8/8/8/8/R3K2R w KQ -", "e1g1", Illegal},
        {"4r1k1/8/8/8/8/8/8/R3K2R w KQ -", "e1c1", Illegal},
        {"4k1r1/8/8/8/8/8/8/R3K2R w KQ -", "e1g1", Illegal},
        {"1r2k3/8/8/8/8/8/8/R3K2R w KQ -", "e1c1", Quiet},
        {"4k3/8/8/8/8/8/8/RN2K2R w KQ -", "e1c1", Illegal},
        {"4k3/8/8/8/8/8/8/R3K2R w Q -", "e1g1", Illegal},
        {"3k4/8/8/8/8/8/8/R3K2R w KQ -", "e1c1", Checks},  // the rook lands on d1
        {"r3k2r/8/8/8/8/8/8/4K3 b kq -", "e8g8", Quiet},
        {"4k3/8/8/8/8/8/8/R4K1R w - -", "f1d1", Illegal},  // two squares, but not from the king's square
        // En passant: a pin along the rank through both pawns, a pin of the taker on a diagonal,
        // the checking pawn taken, a check by another piece left, a rook uncovered on the enemy king.
        {"8/8/8/KPp4r/8/8/8/4k3 w - c6", "b5c6", Illegal},
        {"B7/8/8/8/3Pp3/8/8/4K2k b - d3", "e4d3", Illegal},
        {"8/8/8/4k3/3Pp3/8/8/4K3 b - d3", "e4d3", Quiet},
        {"8/8/8/8/3Pp2k/8/8/4K2R b - d3", "e4d3", Illegal},
        {"8/8/8/R2pP2k/8/8/8/4K3 w - d6", "e5d6", Checks},
        // Promotions: the new piece checks through the square the pawn left; a promotion needs its
        // piece; a pinned pawn stays on the pin's line.
        {"8/2P5/8/8/8/8/8/2k1K3 w - -", "c7c8Q", Checks},
        {"8/2P5/8/8/8/8/8/2k1K3 w - -", "c7c8R", Checks},
        {"8/2P5/8/8/8/8/8/2k1K3 w - -", "c7c8B", Quiet},
        {"8/2P5/8/8/8/8/8/2k1K3 w - -", "c7c8", Illegal},
        {"8/2P5/8/8/8/8/8/2k1K3 w - -", "c7c8K", Illegal},
        {"8/2P5/8/8/8/8/8/2k1K3 w - -", "c7c8P", Illegal},
        {"b6k/1P6/8/8/8/8/8/7K w - -", "b7b8Q", Illegal},
        {"b6k/1P6/8/8/8/8/8/7K w - -", "b7a8Q", Checks},
        // The king: not onto an attacked square, nor back along the checking line; it may take.
        {"4k3/8/8/8/8/8/3r4/4K3 w - -", "e1d1", Illegal},
        {"4k3/8/8/8/8/8/3r4/4K3 w - -", "e1d2", Quiet},
        {"4k3/8/8/8/8/8/3r4/4K3 w - -", "e1f1", Quiet},
        {"4r1k1/8/8/8/8/8/4K3/8 w - -", "e2e1", Illegal},
        {"4r1k1/8/8/8/8/8/4K3/8 w - -", "e2d1", Quiet},
        // Pinned pieces move along the pin only; out of check a piece must block or take.
        {"4r1k1/8/8/8/8/8/4R3/4K3 w - -", "e2d2", Illegal},
        {"4r1k1/8/8/8/8/8/4R3/4K3 w - -", "e2e8", Checks},
        {"3k4/3r4/8/3N4/8/8/3K4/8 w - -", "d5e3", Illegal},
        {"4r1k1/8/8/8/8/R7/8/4K3 w - -", "a3e3", Quiet},
        {"4r1k1/8/8/8/8/R7/8/4K3 w - -", "a3a4", Illegal},
        // Out of a double check only the king moves.
        {"4r1k1/8/8/8/8/R2n4/8/4K3 w - -", "a3d3", Illegal},
        {"4r1k1/8/8/8/8/R2n4/8/4K3 w - -", "a3e3", Illegal},
        {"4r1k1/8/8/8/8/R2n4/8/4K3 w - -", "e1f1", Quiet},
        // No piece there, the opponent's piece, a piece that cannot go there, an own piece taken.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e3e4", Illegal},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e7e5", Illegal},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "g1g3", Illegal},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "f1c4", Illegal},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e2e5", Illegal},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e2d3", Illegal},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "d1d2", Illegal},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e2e4", Quiet},
        {"4k3/8/8/8/8/4n3/4P3/4K3 w - -", "e2e4", Illegal},
        {"4k3/8/8/8/8/4n3/4P3/4K3 w - -", "e2e3", Illegal},
    };
    std::uint32_t random = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        auto board = boardFromFen(c.fen);
        const std::string text = c.move;
        const char letter = text.size() > 4 ? text[4] : '\0';
        const int promotion = letter == 'Q' ? Queen : letter == 'R' ? Rook : letter == 'B' ? Bishop
                              : letter == 'N' ? Knight : letter == 'K' ? King : Pawn;
        const Move candidate = staleMove(square(c.move), square(c.move + 2), promotion, random);
        Move asked = candidate;
        asked.isPromotion = letter != '\0';
        const Move legal = board->legalMove(asked);
        EXPECT_EQ(legal.isEmpty(), c.verdict == Illegal);
        if (!legal.isEmpty()) {
            EXPECT_EQ(legal.givesCheck, c.verdict == Checks);
        }
        EXPECT_TRUE(legal == findLegalMove(*board, asked));
    }
}

TEST(MoveGeneration, MaximalPositionFitsTheList) {
    // The position with the most legal moves known: 218.
    auto board = boardFromFen("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - -");
    EXPECT_EQ(board->generateMoves()->count, 218);
}

}  // namespace
}  // namespace qev
