/*
 * Checks the board against squares, keys and FEN strings worked out by hand. Squares run from 0
 * (a1) to 63 (h8), eight to a rank, so 12 is e2 and 60 is e8. The tests cover the starting
 * position, the target tables, the position key, FEN reading with its refusals, the move counters
 * and pawn captures. Each test builds its own boards, so none depends on another having run. Where
 * a table can be derived from file and rank distances or from another form of the same rule, the
 * test compares the two over all 64 squares.
 */
#include <gtest/gtest.h>

#include <set>

#include "board/Board.h"
#include "board/SquareSets.h"
#include "support/Boards.h"

namespace qev {
namespace {

using testing::boardFromFen;

// Copies a target row up to its EndOfList marker, leaving the marker out, so that a test can
// compare the squares alone.
std::vector<int> row(const TargetList& list) {
    std::vector<int> squares;
    for (int square : list) {
        if (square == EndOfList) break;
        squares.push_back(square);
    }
    return squares;
}

TEST(Board, ResetGivesInitialPosition) {
    Board board;
    EXPECT_EQ(board.colours[12], White);
    EXPECT_EQ(board.pieces[12], Pawn);
    EXPECT_EQ(board.colours[28], Empty);
    EXPECT_EQ(board.pieces[59], Queen);
    EXPECT_EQ(board.kingSquare[White], 4);
    EXPECT_EQ(board.kingSquare[Black], 60);
    EXPECT_EQ(board.castlingRights[White], 3);
    EXPECT_EQ(board.castlingRights[Black], 3);
    EXPECT_EQ(board.enPassantFile, NoEnPassant);
    EXPECT_EQ(board.historyCount, 0);
    EXPECT_EQ(board.toFen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
}

// The vectors compare order as well as content, so a reordered row fails here even though it would
// pass the set comparison in the next test. The order is not one fixed list of steps: from d4 the
// downward jumps run e2, c2, b3, while g8 begins with e7 and ends with h6.
TEST(Board, TargetRowsInGenerationOrder) {
    Board board;
    const auto& t = *board.tables;
    EXPECT_TRUE(row(t.north[63]).empty());
    EXPECT_TRUE(row(t.south[0]).empty());
    EXPECT_TRUE(row(t.west[32]).empty());
    EXPECT_EQ(row(t.northEast[2]), (std::vector<int>{11, 20, 29, 38, 47}));
    EXPECT_EQ(row(t.northWest[7]), (std::vector<int>{14, 21, 28, 35, 42, 49, 56}));
    EXPECT_EQ(row(t.knightTargets[8]), (std::vector<int>{25, 18, 2}));         // a2: b4 c3 c1
    EXPECT_EQ(row(t.knightTargets[62]), (std::vector<int>{52, 45, 47}));       // g8: e7 f6 h6
    EXPECT_EQ(row(t.knightTargets[27]), (std::vector<int>{44, 37, 21, 12, 10, 17, 33, 42}));  // d4
    EXPECT_EQ(row(t.kingTargets[4]), (std::vector<int>{3, 11, 12, 13, 5}));    // e1
    EXPECT_EQ(row(t.kingTargets[0]), (std::vector<int>{1, 9, 8}));             // a1
    // Every row ends inside its array, even with eight targets.
    for (int square = 0; square < 64; ++square) {
        EXPECT_EQ(t.knightTargets[square].back(), EndOfList);
        EXPECT_EQ(t.kingTargets[square].back(), EndOfList);
    }
}

TEST(Board, StepTablesHoldExactlyTheReachableSquares) {
    Board board;
    for (int square = 0; square < 64; ++square) {
        std::set<int> knights, kings;
        for (int to = 0; to < 64; ++to) {
            // Distances are taken by file and rank because neighbouring numbers need not be
            // neighbouring squares: 7 (h1) and 8 (a2) differ by one but lie seven files apart.
            const int df = std::abs(fileOf(to) - fileOf(square)), dr = std::abs(rankOf(to) - rankOf(square));
            if ((df == 1 && dr == 2) || (df == 2 && dr == 1)) knights.insert(to);
            if (std::max(df, dr) == 1) kings.insert(to);
        }
        const auto knightRow = row(board.tables->knightTargets[square]);
        const auto kingRow = row(board.tables->kingTargets[square]);
        EXPECT_EQ(std::set<int>(knightRow.begin(), knightRow.end()), knights) << square;
        // A set swallows duplicates, so the sizes are compared too: a target listed twice would
        // pass the line above and fail here.
        EXPECT_EQ(knightRow.size(), knights.size()) << square;
        EXPECT_EQ(std::set<int>(kingRow.begin(), kingRow.end()), kings) << square;
        EXPECT_EQ(kingRow.size(), kings.size()) << square;
    }
}

TEST(Board, KeyDependsOnPositionNotOnPath) {
    Board board;
    const std::uint64_t initial = board.positionKey();
    // Each move is parsed on the board as the moves before it left it, so parsing and playing must
    // alternate.
    for (const char* text : {"g1f3", "g8f6", "b1c3", "b8c6"}) board.makeMove(parseMove(board, text));
    const std::uint64_t first = board.positionKey();
    for (int i = 0; i < 4; ++i) board.unmakeMove();
    EXPECT_EQ(board.positionKey(), initial);
    for (const char* text : {"b1c3", "b8c6", "g1f3", "g8f6"}) board.makeMove(parseMove(board, text));
    EXPECT_EQ(board.positionKey(), first);

    // Two positions differing only in the side to move differ by the side key.
    auto board2 = boardFromFen("4k3/8/8/8/8/8/8/4K3 b - -");
    const std::uint64_t blackKey = board2->positionKey();
    // The side is changed directly and not by a move, so refresh() comes before the key is read
    // again.
    board2->sideToMove = White;
    board2->refresh();
    // Equality with the XOR asks for more than two different keys: everything but the side to move
    // must cancel out.
    EXPECT_EQ(blackKey ^ board2->positionKey(), board2->whiteToMoveKey);
}

TEST(Board, FenRejectsBadInputAndKeepsPosition) {
    // Each refusal must be for its own reason: another check catching the case would hide a
    // missing one.
    struct BadFen {
        const char* fen;
        const char* reason;
    };
    // Some rows depend on the order of the checks. The one with a black pawn on a1 also has nine
    // black pawns, yet expects the reason about the rank; the empty board lacks both kings, yet
    // names White. Counts behind others: "4k4" describes 4 + 1 + 4 = 9 squares, and eleven white
    // knights would need nine promotions.
    const BadFen bad[] = {
        {"", "expected 4 to 6 fields"},
        {"8/8/8/8/8/8/8/8 w - -", "White must have exactly one king"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq -", "side to move must be w or b"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", "expected 4 to 6 fields"},
        {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "unknown piece letter '9'"},
        {"4k4/8/8/8/8/8/8/4K3 w - -", "a rank describes more than 8 squares"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq -", "each of the 8 ranks must describe 8 squares"},
        {"4k3/8/8/8/8/8/8/P3K3 w - -", "a pawn stands on the first or last rank"},
        {"4k3/8/8/8/8/8/8/4Q2K w - -", "the side not to move is in check"},
        {"4k3/8/8/8/8/8/8/4K3 w - e6", "no pawn can just have passed the en passant square"},
        {"k7/8/8/8/8/8/NNNNNNNN/NNN1K3 w - -", "White has more pieces than promotions allow"},
        {"k7/8/8/8/8/8/pppppppp/p3K3 w - -", "a pawn stands on the first or last rank"},
        {"k7/8/8/8/8/p7/pppppppp/4K3 w - -", "Black has more pieces than promotions allow"},
        {"4k3/8/8/8/8/8/8/4K3 w Z -", "castling field must be - or letters of KQkq"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 extra", "expected 4 to 6 fields"},
        {"4k3/8/8/8/8/8/8/4X3 w - -", "unknown piece letter 'X'"},
        {"4k3/8/8/8/8/8/8/4K3 w - - -1 1", "halfmove clock must be a number"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 x", "fullmove number must be a number"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.fen);
        // A new board for each row starts from the initial position, which the last check expects
        // to find untouched after the refusal.
        Board board;
        std::string error;
        EXPECT_FALSE(board.setFromFen(c.fen, error));
        EXPECT_EQ(error, c.reason);
        EXPECT_EQ(board.toFen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    }
    // Castling rights without a king and rook at home are dropped, not refused: "Kkq" is accepted
    // and written back as "K".
    auto board = boardFromFen("4k3/8/8/3pP3/8/8/8/4K2R w Kkq d6 0 5");
    EXPECT_EQ(board->enPassantFile, 3);
    EXPECT_EQ(board->castlingRights[White], KingSide);
    EXPECT_EQ(board->castlingRights[Black], 0);  // no rooks at home
    EXPECT_EQ(board->toFen(), "4k3/8/8/3pP3/8/8/8/4K2R w K d6");
}

// The move counters: read from the FEN, counted on by the game's plies, and taken back with them.
TEST(Board, MoveCountersFollowTheGame) {
    struct Case {
        const char* fen;
        const char* moves;  // coordinate moves played from the FEN
        const char* counters;
    };
    // In the capture case the clock goes from 12 to 0 on c3d5, then to 1 and 2, while the move
    // number rises from 40 to 41 only after Black's e8d7. A FEN without counters starts at "0 1".
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "", "0 1"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", "0 1"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3 g8f6 f3g1", "3 2"},
        // A capture and a pawn move start the clock again.
        {"4k3/8/8/3p4/8/2N5/8/4K3 w - - 12 40", "c3d5 e8d7 e1e2", "2 41"},
        {"4k3/3p4/8/8/8/8/8/4K3 b - - 7 30", "e8f8 e1e2 d7d5", "0 32"},
        // Written as 0 by some, the first move is move 1; a huge counter saturates.
        {"4k3/8/8/8/8/8/8/4K3 b - - 3 0", "e8d8", "4 2"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 99999999999 1", "", "1000000 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        auto board = boardFromFen(c.fen);
        // Taken from the board and not from the case's text, which may differ: a clock of
        // 99999999999 is written back as 1000000.
        const std::string start = board->toFen(true);
        testing::play(*board, c.moves);
        const std::string fen = board->toFen(true);
        // The counters are the tail of the long form; what precedes them, less one space, must
        // equal the short form.
        EXPECT_EQ(fen.substr(fen.size() - std::string(c.counters).size()), c.counters) << fen;
        EXPECT_EQ(fen.substr(0, fen.size() - std::string(c.counters).size() - 1), board->toFen());
        while (board->historyCount > 0) board->unmakeMove();
        // Counting down could not restore a clock that a capture or pawn move had set to 0, so
        // this holds only if undoing brings back the earlier value.
        EXPECT_EQ(board->toFen(true), start);
    }
}

TEST(Board, PawnCaptureGeometry) {
    // e4 takes d5 and f5 for White, d3 and f3 for Black; the edge files take one way only.
    EXPECT_EQ(pawnCaptures(28, White).towardsA, 35);
    EXPECT_EQ(pawnCaptures(28, White).towardsH, 37);
    EXPECT_EQ(pawnCaptures(28, Black).towardsA, 19);
    EXPECT_EQ(pawnCaptures(28, Black).towardsH, 21);
    // Index arithmetic alone would wrap around the board here: 8 + 7 is 15 (h2), and 55 - 7 is 48
    // (a7).
    EXPECT_EQ(pawnCaptures(8, White).towardsA, -1);
    EXPECT_EQ(pawnCaptures(55, Black).towardsH, -1);
    EXPECT_EQ(pawnCaptures(60, White).towardsA, -1);  // nothing beyond the last rank
    // The square form, the table and the set form agree everywhere.
    for (int colour = White; colour <= Black; ++colour) {
        for (int square = 0; square < 64; ++square) {
            SquareSet expected = 0;
            for (const int target : {pawnCaptures(square, colour).towardsA, pawnCaptures(square, colour).towardsH}) {
                // A target of -1 means no capture on that side and must not become a bit of the
                // set.
                if (target >= 0) expected |= squareBit(target);
            }
            EXPECT_EQ(PawnAttacks[colour][square], expected) << square;
            EXPECT_EQ(pawnAttackSet(squareBit(square), colour), expected) << square;
        }
    }
}

}  // namespace
}  // namespace qev
