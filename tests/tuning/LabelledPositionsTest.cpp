/*
 * Checks labelled positions, text lines holding a FEN of six fields and a label from 0 to 1, on
 * their way from text to the records used for tuning. Parsing is tested on strings in memory,
 * reading from disk only on paths that must fail. Both report failure by returning false and
 * filling an error string, which the tests compare by its exact text or its start. Written lines
 * go back through the parser, which holds writer and reader to one format. Finally the records
 * become tuning positions, and a board set up from each is compared with one loaded from the same
 * FEN.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/Board.h"
#include "support/Process.h"
#include "tuning/LabelledPositions.h"

namespace qev {
namespace {

// Both are complete six-field FENs without a label. The tests append one, so Italian on its own
// also serves as a line whose label is absent.
constexpr const char* Italian = "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 6 5";
constexpr const char* Ending = "8/5k2/7p/7n/6p1/4K3/8/8 b - - 1 71";

TEST(LabelledPositions, ReadSkipsCommentsAndEmptyLinesAndKeepsEachLineNumber) {
    const std::string text = std::string("# from self-play\n\n") + Italian + " 0.7312\r\n   \n" + "  " + Ending +
                             "\t0\n# " + Ending + " 2\n" + Italian + " 1";
    std::vector<LabelledPosition> positions;
    std::string error;
    ASSERT_TRUE(parseLabelledPositions(text, "a.txt", positions, error)) << error;
    ASSERT_EQ(positions.size(), 3u);
    const struct {
        const char* fen;
        double label;
        int line;
    } expected[] = {{Italian, 0.7312, 3}, {Ending, 0.0, 5}, {Italian, 1.0, 7}};
    for (std::size_t i = 0; i < positions.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(positions[i].fen, expected[i].fen);
        EXPECT_EQ(positions[i].label, expected[i].label);
        EXPECT_EQ(positions[i].line, expected[i].line);
    }
}

// Each bad line is named by its file and number, after a comment and a good line.
TEST(LabelledPositions, BadLinesAreErrorsNamingTheFileAndLine) {
    // A good line has exactly seven fields, so six and eight are both refused. The whole label
    // must be a number: "0.5x" may not pass as 0.5. The nan row matters because nan compares false
    // with both bounds, so a check for below 0 or above 1 alone would let it through.
    const struct {
        std::string line;
        std::string error;  // the whole message, or its start where the board's parser words the rest
        bool wholeMessage;
    } cases[] = {
        {"8/8/8/8/8/8/8/K6k w - - 0.5", "expected a FEN of six fields and a label", true},
        {std::string(Italian), "expected a FEN of six fields and a label", true},
        {std::string(Italian) + " 0.5 1", "expected a FEN of six fields and a label", true},
        {"8/8/8/8/8/8/8/K6 w - - 0 1 0.5", "bad FEN \"8/8/8/8/8/8/8/K6 w - - 0 1\": ", false},
        {"8/8/8/8/8/8/8/K6k x - - 0 1 0.5", "bad FEN \"8/8/8/8/8/8/8/K6k x - - 0 1\": ", false},
        // The side not to move is in check.
        {"k6R/8/8/8/8/8/8/K7 w - - 0 1 0.5", "bad FEN \"k6R/8/8/8/8/8/8/K7 w - - 0 1\": ", false},
        {"8/8/8/8/8/8/8/K6k w - - -1 1 0.5", "the halfmove clock must be an integer from 0, not \"-1\"", true},
        {"8/8/8/8/8/8/8/K6k w - - 0 0 0.5", "the fullmove number must be an integer from 1, not \"0\"", true},
        {"8/8/8/8/8/8/8/K6k w - - 0 x 0.5", "the fullmove number must be an integer from 1, not \"x\"", true},
        {std::string(Italian) + " 1.5", "the label must be a number from 0 to 1, not \"1.5\"", true},
        {std::string(Italian) + " -0.1", "the label must be a number from 0 to 1, not \"-0.1\"", true},
        {std::string(Italian) + " 1-0", "the label must be a number from 0 to 1, not \"1-0\"", true},
        {std::string(Italian) + " 0.5x", "the label must be a number from 0 to 1, not \"0.5x\"", true},
        {std::string(Italian) + " nan", "the label must be a number from 0 to 1, not \"nan\"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The bad line is the third of four, hence the 3 in the expected message. The good line
        // after it must not turn the result back into success.
        const std::string text = std::string("# labels\n") + Ending + " 0.5\n" + c.line + "\n" + Ending + " 1\n";
        std::vector<LabelledPosition> positions;
        std::string error;
        EXPECT_FALSE(parseLabelledPositions(text, "set.txt", positions, error));
        const std::string expected = "set.txt:3: " + c.error;
        if (c.wholeMessage) {
            EXPECT_EQ(error, expected);
        } else {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            EXPECT_EQ(error.rfind(expected, 0), 0u) << error;
            EXPECT_GT(error.size(), expected.size()) << "no reason given";
        }
    }
}

TEST(LabelledPositions, AFileThatCannotBeReadIsAnError) {
    testing::TempDirectory directory;
    // The second path exists but is a directory, so finding the path is not enough to count as
    // reading it.
    for (const std::string& path : {directory.file("missing.txt"), directory.path()}) {
        SCOPED_TRACE(path);
        std::vector<LabelledPosition> positions;
        std::string error;
        EXPECT_FALSE(readLabelledFile(path, positions, error));
        EXPECT_EQ(error.rfind("cannot read " + path + ": ", 0), 0u) << error;
    }
}

// A written line reads back as the position with its label to four decimals.
TEST(LabelledPositions, WrittenLinesReadBackRoundedToFourDecimals) {
    // Trailing zeros are dropped, and rounding may reach the ends of the range: 0.99996 is written
    // as 1 and 0.00004 as 0, both still valid labels.
    const struct {
        double label;
        const char* text;
    } cases[] = {{1.0, "1"}, {0.0, "0"}, {0.5, "0.5"}, {0.73124, "0.7312"}, {0.73126, "0.7313"},
                 {0.99996, "1"}, {0.00004, "0"}, {0.1, "0.1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string line = labelledLine(Ending, c.label);
        EXPECT_EQ(line, std::string(Ending) + " " + c.text + "\n");
        std::vector<LabelledPosition> positions;
        std::string error;
        ASSERT_TRUE(parseLabelledPositions(line, "t", positions, error)) << error;
        ASSERT_EQ(positions.size(), 1u);
        EXPECT_EQ(positions[0].fen, Ending);
        // Half a unit of the fourth decimal is the most that rounding can move a label; 0.73126
        // comes back as 0.7313, which is 0.00004 away.
        EXPECT_NEAR(positions[0].label, c.label, 0.00005);
    }
}

// The plies before a position count from the fullmove number and the side to move, as the
// replay of a game counts them.
TEST(LabelledPositions, TuningPositionsTakeTheBoardAndThePliesOfTheFen) {
    // Plies are twice the fullmove number less one, plus one when Black is to move: move 5 with
    // White gives 8, move 71 with Black gives 2 * 70 + 1 = 141. Move 40000 would give 79998, so it
    // is held at 32767.
    const struct {
        const char* fen;
        int plies;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 1},
        {Italian, 8},
        {Ending, 141},
        {"8/5k2/7p/7n/6p1/4K3/8/8 w - - 0 40000", 32767},  // beyond the field: clamped
    };
    std::vector<LabelledPosition> labelled;
    // A label of 0.25 is exact in binary, so it can be compared for equality as a float below.
    for (const auto& c : cases) labelled.push_back({c.fen, 0.25, 1});
    const std::vector<TuningPosition> positions = tuningPositions(labelled);
    ASSERT_EQ(positions.size(), labelled.size());
    auto board = std::make_unique<Board>();
    auto placed = std::make_unique<Board>();
    // Both boards are reused from case to case, so a piece left over from the previous position
    // would show up in the comparison.
    for (std::size_t i = 0; i < positions.size(); ++i) {
        SCOPED_TRACE(cases[i].fen);
        EXPECT_EQ(fenPlies(cases[i].fen), cases[i].plies);
        EXPECT_EQ(positions[i].plies, cases[i].plies);
        EXPECT_EQ(positions[i].result, 0.25f);
        std::string error;
        ASSERT_TRUE(board->setFromFen(cases[i].fen, error)) << error;
        placePosition(*placed, positions[i]);
        // Castling and en-passant rights are no part of what the tuner keeps.
        const std::string fen = board->toFen(), placedFen = placed->toFen();
        // The inner find gives the first space and the outer one the second, so the text compared
        // is the piece placement and the side to move. The move counters are cut off as well.
        EXPECT_EQ(placedFen.substr(0, placedFen.find(' ', placedFen.find(' ') + 1)),
                  fen.substr(0, fen.find(' ', fen.find(' ') + 1)));
    }
}

}  // namespace
}  // namespace qev
