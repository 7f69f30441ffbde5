/*
 * Converts games as the tools record them into standard PGN and compares the text. Each input
 * passes through readPgn and then standardPgn, which turns coordinates into SAN, judges the result
 * and names its reason in a Termination tag. The two helpers build the same leading tags for input
 * and expectation, so each case shows just what the conversion changes.
 */
#include <gtest/gtest.h>

#include <string>

#include "tuning/MatchScore.h"
#include "tuning/StandardPgn.h"

namespace qev {
namespace {

// extraTag must bring its own line end, as it stands directly before the blank line that closes
// the tags.
std::string toolsGame(int round, const std::string& moves, const std::string& extraTag = "") {
    return "[Event \"QEVC Test\"]\n[Site \"Home\"]\n[Date \"2026.12.24\"]\n[Round \"" + std::to_string(round) +
           "\"]\n[White \"Engine 1\"]\n[Black \"Engine 2\"]\n[Result \"*\"]\n[Time \"10:00:00\"]\n" + extraTag + "\n" +
           moves + "\n\n";
}

// Ends with a single line end; the caller adds the blank line between games, so none follows the
// last.
std::string standardGame(int round, const char* result, const char* termination, const std::string& moves) {
    return "[Event \"QEVC Test\"]\n[Site \"Home\"]\n[Date \"2026.12.24\"]\n[Round \"" + std::to_string(round) +
           "\"]\n[White \"Engine 1\"]\n[Black \"Engine 2\"]\n[Result \"" + result +
           "\"]\n[Time \"10:00:00\"]\n[Termination \"" + termination + "\"]\n\n" + moves + "\n";
}

TEST(StandardPgn, WritesSanTheJudgedResultAndWhatEndedEachGame) {
    // Games 2 and 3 have the same moves, but in game 3 both sides have reached the limit of 2,
    // which makes it a draw. In game 4 the position after 1. Nf3 returns at plies 5 and 9, its
    // third time. Game 5 lacks the star, so it stays undecided. The last game keeps its own result
    // and loses its comment.
    const std::string file =
        toolsGame(1, "1. f2f3 e7e5 2. g2g4 d8h4 *") +
        toolsGame(2, "1. e2e4 e7e5 2. g1f3 b8c6 *") +                          // White, to move, gave up
        toolsGame(3, "1. e2e4 e7e5 2. g1f3 b8c6 *", "[MoveLimit \"2\"]\n") +  // stopped
        toolsGame(4, "1. g1f3 g8f6 2. f3g1 f6g8 3. g1f3 g8f6 4. f3g1 f6g8 5. g1f3 *") +
        toolsGame(5, "1. e2e4 c7c5 2. g1f3 ") +                                // cut off
        "[White \"A\"]\n[Black \"B\"]\n[Result \"1/2-1/2\"]\n\n1. e4 {a comment} e5 1/2-1/2\n";
    const std::string expected =
        standardGame(1, "0-1", "mate", "1. f3 e5 2. g4 Qh4# 0-1") + "\n" +
        standardGame(2, "0-1", "resignation", "1. e4 e5 2. Nf3 Nc6 0-1") + "\n" +
        standardGame(3, "1/2-1/2", "move limit", "1. e4 e5 2. Nf3 Nc6 1/2-1/2") + "\n" +
        standardGame(4, "1/2-1/2", "repetition", "1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 Nf6 4. Ng1 Ng8 5. Nf3 1/2-1/2") + "\n" +
        standardGame(5, "*", "unterminated", "1. e4 c5 2. Nf3 *") + "\n" +
        "[White \"A\"]\n[Black \"B\"]\n[Result \"1/2-1/2\"]\n[Termination \"normal\"]\n\n1. e4 e5 1/2-1/2\n";
    EXPECT_EQ(standardPgn(readPgn(file)), expected);
}

TEST(StandardPgn, WrapsLongGamesAndKeepsEachNumberWithItsMove) {
    // Knights out and back, then a pair of pawn steps, so no position stands three times.
    const char* const pawnSteps[] = {"a2a3 a7a6 ", "b2b3 b7b6 ", "c2c3 c7c6 ", "d2d3 d7d6 ", "e2e3 e7e6 ", "h2h3 h7h6 "};
    std::string moves;
    // Moves 3, 6 and so on up to 18 take pawnSteps 0 to 5. Twenty moves meet the limit of 20
    // exactly, so the game counts as stopped and not as given up.
    for (int m = 1; m <= 20; ++m)
        moves += std::to_string(m) + ". " + (m % 3 == 1 ? "g1f3 g8f6 " : m % 3 == 2 ? "f3g1 f6g8 " : pawnSteps[m / 3 - 1]);
    const std::string text = standardPgn(readPgn(toolsGame(1, moves + "*", "[MoveLimit \"20\"]\n")));
    const std::string moveText = text.substr(text.find("\n\n") + 2);
    std::size_t start = 0;
    int lines = 0;
    for (std::size_t end = moveText.find('\n'); end != std::string::npos; end = moveText.find('\n', start)) {
        const std::string line = moveText.substr(start, end - start);
        SCOPED_TRACE(line);
        EXPECT_LE(line.size(), 79u);
        // A full stop at the end would be a move number parted from its move.
        EXPECT_NE(line.back(), '.');
        start = end + 1;
        ++lines;
    }
    EXPECT_GT(lines, 1);
    EXPECT_NE(text.find("[Termination \"move limit\"]"), std::string::npos);
    // The limit tag serves the judging and is not passed on.
    EXPECT_EQ(text.find("MoveLimit"), std::string::npos);
}

}  // namespace
}  // namespace qev
