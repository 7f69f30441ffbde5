#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "EvalFixture.h"
#include "board/Random.h"
#include "eval/BoardGeometry.h"
#include "eval/ReferenceEvaluation.h"

namespace qev {
namespace {

using evaltest::boardFrom;
using evaltest::whiteScore;

// The same position with colours swapped and ranks reversed, the other side to move.
std::string mirrorFen(const std::string& fen) {
    const auto space = fen.find(' ');
    const std::string placement = fen.substr(0, space);
    std::string ranks[8];
    int rank = 0;
    for (const char ch : placement) {
        if (ch == '/') {
            ++rank;
        } else {
            const auto c = static_cast<unsigned char>(ch);
            ranks[rank] += static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c));
        }
    }
    std::string mirrored;
    for (int r = 7; r >= 0; --r) mirrored += ranks[r] + (r > 0 ? "/" : "");
    const char side = fen[space + 1] == 'w' ? 'b' : 'w';
    const std::string castling = fen.substr(space + 3, fen.find(' ', space + 3) - space - 3);
    std::string swapped;
    for (const char ch : std::string("kqKQ")) {
        if (castling.find(ch) != std::string::npos) swapped += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    for (const char ch : std::string("KQ")) {
        if (castling.find(ch) != std::string::npos) swapped += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return mirrored + " " + side + " " + (swapped.empty() ? "-" : swapped) + " -";
}

int moverScore(const std::string& fen) {
    const auto board = boardFrom(fen.c_str());
    Evaluation evaluation{EvaluationParameters{}};
    return evaluation.evaluate(*board);
}

TEST(Evaluation, InitialPositionIsLevelForEitherSide) {
    EXPECT_EQ(moverScore("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), 0);
    EXPECT_EQ(moverScore("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"), 0);
}

TEST(Evaluation, OtherSideToMoveNegates) {
    const char* positions[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8",
        "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R",
        "4k3/8/8/3p4/8/8/8/4K3",
    };
    for (const char* placement : positions) {
        SCOPED_TRACE(placement);
        const int white = moverScore(std::string(placement) + " w - -");
        EXPECT_EQ(moverScore(std::string(placement) + " b - -"), -white);
    }
}

// Every term is a mirror image for the two colours, the isolated-pawn weights aside,
// so positions without isolated pawns score the same for the mirrored side.
TEST(Evaluation, MirroredPositionScoresAlikeForTheMirroredSide) {
    const char* positions[] = {
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "2kr3r/ppp2ppp/2n5/8/8/2N5/PPP2PPP/2KR3R w - - 0 1",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "8/5pk1/6p1/8/3N4/6P1/5PK1/r7 b - - 0 1",
        "3q1rk1/5ppp/8/8/8/2B5/5PPP/3R2K1 w - - 0 1",
    };
    for (const char* fen : positions) {
        const std::string mirrored = mirrorFen(fen);
        SCOPED_TRACE(std::string(fen) + " / " + mirrored);
        EXPECT_EQ(moverScore(mirrored), moverScore(fen));
    }
}

TEST(Evaluation, SymmetricPositionIsLevel) {
    EXPECT_EQ(moverScore("r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 0 1"), 0);
}

TEST(Evaluation, PhaseSwitchesAboveEndgameMaterial) {
    // A lone Black queen worth exactly the limit leaves White in the endgame; one point more does not.
    // White king e4: endgame table 60; middlegame table -40 and three pawnless files around it.
    EvaluationParameters w;
    w.queenValue = 1000;
    EXPECT_EQ(whiteScore("k2q4/8/8/8/4K3/8/8/8 w - - 0 1", w), 60 - 1000);
    w.queenValue = 1001;
    EXPECT_EQ(whiteScore("k2q4/8/8/8/4K3/8/8/8 w - - 0 1", w), (-40 + 3 * w.kingOpenFile) * 1001 / 3100 - 1001);
    // Only the two kings: both endgame (the king counts 0), so the tables draw them to the centre.
    EXPECT_EQ(whiteScore("k7/8/8/8/4K3/8/8/8 w - - 0 1"), 60);
}

TEST(Evaluation, CopiesItsParameters) {
    EvaluationParameters w;
    w.queenValue = 900;
    w.isolatedPawnFileD = -33;
    const Evaluation evaluation(w);
    w.queenValue = 1;
    w.isolatedPawnFileD = -1;
    EXPECT_EQ(evaluation.pieceValue[Queen], 900);
    EXPECT_EQ(evaluation.parameters.queenValue, 900);
    EXPECT_EQ(evaluation.isolatedPawnPenalty[3], -33);
    EXPECT_EQ(evaluation.pieceValue[King], 0);
}

TEST(Evaluation, RelativeSquareMirrorsForBlack) {
    EXPECT_EQ(geometry::relativeSquare(0, Black), 56);
    EXPECT_EQ(geometry::relativeSquare(12, Black), 52);
    EXPECT_EQ(geometry::relativeSquare(63, Black), 7);
    for (int square = 0; square < 64; ++square) {
        EXPECT_EQ(geometry::relativeSquare(square, White), square);
        EXPECT_EQ(geometry::relativeSquare(geometry::relativeSquare(square, Black), Black), square);
    }
}

constexpr int square(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

struct ProductCase {
    const char* fen;
    const char* square;
    int colour;
    std::uint64_t product;
};

TEST(Evaluation, AttackProducts) {
    const ProductCase cases[] = {
        // A pawn attacks both squares diagonally ahead, and never across the board edge.
        {"k7/8/8/n1n5/1P6/8/8/7K w - - 0 1", "a5", White, 3},
        {"k7/8/8/n1n5/1P6/8/8/7K w - - 0 1", "c5", White, 3},
        {"k7/8/n7/1n5p/P5NP/8/8/7K w - - 0 1", "b5", White, 3},
        {"k7/8/n7/1n5p/P5NP/8/8/7K w - - 0 1", "a6", White, 1},
        {"k7/8/n7/1n5p/P5NP/8/8/7K w - - 0 1", "g4", Black, 3},
        // Nothing is seen through the first piece of a ray: the rear rook and a bishop behind a pawn add nothing.
        {"k7/8/n7/8/8/8/R7/R6K w - - 0 1", "a6", White, 9},
        {"k7/8/8/8/8/4n3/3P4/2B4K w - - 0 1", "e3", White, 3},
        // Queen and knight against a rook that only its king defends.
        {"1q5k/8/8/8/8/8/3n4/KR6 w - - 0 1", "b1", Black, 11 * 5},
        {"1q5k/8/8/8/8/8/3n4/KR6 w - - 0 1", "b1", White, 13},
        // Eight queens and two knights: beyond 32 bits.
        {"7k/8/8/2QQQN2/2QnQ3/1NQQQ3/8/7K b - - 0 1", "d4", White, 214358881ULL * 25},
    };
    // Both the reference's square walk and the square-set version that the king term reads.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.square);
        const auto board = boardFrom(c.fen);
        ReferenceEvaluation reference{EvaluationParameters{}};
        reference.evaluate(*board);
        EXPECT_EQ(reference.attackProduct[c.colour][square(c.square)], c.product);
        EXPECT_EQ(attackProductAt(buildMasks(*board), c.colour, square(c.square)), c.product);
    }
}

TEST(Evaluation, AttackerCount) {
    struct Case { std::uint64_t product; int count; };
    const Case cases[] = {
        {1, 0},  {3, 1},  {5, 1},  {7, 1},  {9, 1},  {11, 1}, {25, 2},
        {27, 2}, {49, 2}, {81, 2}, {11 * 9 * 7 * 5 * 3, 5},    {121, 4},
    };
    for (const auto& c : cases) EXPECT_EQ(Evaluation::attackerCount(c.product), c.count) << c.product;
}

}  // namespace
}  // namespace qev

namespace qev {
namespace {

// The products as defined: from every occupied square, the first piece along each line that
// attacks along it, the adjacent king and pawns that capture towards the square, and knights.
void referenceProducts(const Board& board, std::uint64_t (&product)[2][64]) {
    const auto& t = *board.tables;
    const TargetTable* rays[8] = {&t.north, &t.northEast, &t.east, &t.southEast,
                                  &t.south, &t.southWest, &t.west, &t.northWest};
    for (int s = 0; s < 64; ++s) {
        product[White][s] = product[Black][s] = 1;
        if (board.colours[s] == Empty) continue;
        for (int r = 0; r < 8; ++r) {
            const bool diagonal = r % 2 == 1;
            const TargetList& ray = (*rays[r])[s];
            for (int i = 0; ray[i] != EndOfList; ++i) {
                const int at = ray[i];
                if (board.colours[at] == Empty) continue;
                const int c = board.colours[at], piece = board.pieces[at];
                if (piece == Queen) product[c][s] *= 11;
                if (piece == Rook && !diagonal) product[c][s] *= 9;
                if (piece == Bishop && diagonal) product[c][s] *= 7;
                if (i == 0 && piece == King) product[c][s] *= 13;
                if (i == 0 && piece == Pawn && (c == White ? s == at + 7 || s == at + 9 : s == at - 7 || s == at - 9))
                    product[c][s] *= 3;
                break;
            }
        }
        for (int i = 0; t.knightTargets[s][i] != EndOfList; ++i) {
            const int at = t.knightTargets[s][i];
            if (board.colours[at] != Empty && board.pieces[at] == Knight) product[board.colours[at]][s] *= 5;
        }
    }
}

TEST(Evaluation, AttackProductsMatchTheirDefinitionAlongRandomGames) {
    ReferenceEvaluation reference{EvaluationParameters()};
    std::uint64_t expected[2][64];
    for (int game = 0; game < 20; ++game) {
        Board board;
        seedRandom(static_cast<std::uint32_t>(game));  // after the board's own reseeding
        for (int ply = 0; ply < 120; ++ply) {
            reference.evaluate(board);
            referenceProducts(board, expected);
            const BoardMasks masks = buildMasks(board);
            for (int s = 0; s < 64; ++s) {
                if (board.colours[s] == Empty) continue;
                for (const int colour : {White, Black}) {
                    ASSERT_EQ(reference.attackProduct[colour][s], expected[colour][s]) << board.toFen() << " " << s;
                    ASSERT_EQ(attackProductAt(masks, colour, s), expected[colour][s]) << board.toFen() << " " << s;
                }
            }
            const auto list = board.generateMoves();
            if (list->count == 0) break;
            board.makeMove(list->moves[nextRandom() % list->count]);
        }
    }
}

}  // namespace
}  // namespace qev
