#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "board/Board.h"
#include "frontend/Engine.h"
#include "support/Process.h"
#include "tuning/BalancedOpenings.h"
#include "tuning/Openings.h"

namespace qev {
namespace {

// Shallow searches, so a run takes moments; the margin keeps every line that does not end.
OpeningRules shallowRules() {
    OpeningRules rules;
    rules.plies = 4;
    rules.choiceDepth = 2;
    rules.choiceMargin = 30;
    rules.depth = 4;
    rules.margin = 1000;
    return rules;
}

// The last position of the moves from the initial one, as the lines name it.
std::string lastPosition(const std::vector<std::string>& moves) {
    auto board = std::make_unique<Board>();
    for (const std::string& text : moves) {
        const Move move = parseMove(*board, text);
        if (move.isEmpty()) return "illegal " + text;
        board->makeMove(move);
    }
    return board->toFen();
}

// A seed gives the same lines however many threads search them, and another seed others; the
// file of them reads back through the openings reader as the very moves.
TEST(BalancedOpenings, ASeedGivesTheSameLinesOnAnyThreadsAndTheFileReadsBack) {
    const OpeningRules rules = shallowRules();
    const OpeningsRun one = balancedOpenings(6, rules, 11, 1, 600);
    const OpeningsRun three = balancedOpenings(6, rules, 11, 3, 600);
    ASSERT_EQ(one.lines.size(), 6u);
    EXPECT_EQ(three.lines, one.lines);
    EXPECT_EQ(three.candidates, one.candidates);
    EXPECT_NE(balancedOpenings(6, rules, 12, 3, 600).lines, one.lines);

    std::set<std::string> positions;
    for (const OpeningLine& line : one.lines) {
        EXPECT_EQ(line.moves.size(), 4u);
        EXPECT_FALSE(line.ended);
        EXPECT_EQ(line.fen, lastPosition(line.moves));
        positions.insert(line.fen);
    }
    EXPECT_EQ(positions.size(), one.lines.size());

    std::vector<std::vector<std::string>> read;
    std::string error;
    ASSERT_TRUE(readOpenings(openingsPgn(one.lines, rules.depth), "lines.pgn", read, error)) << error;
    ASSERT_EQ(read.size(), one.lines.size());
    for (std::size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i], one.lines[i].moves) << i;
}

// A narrower margin keeps, in order, exactly the lines of a wide one that its check scores within
// it: the candidates are the same, only the judgement differs.
TEST(BalancedOpenings, TheMarginKeepsExactlyTheLinesScoredWithinIt) {
    OpeningRules rules = shallowRules();
    const OpeningsRun wide = balancedOpenings(10, rules, 5, 3, 1000);
    ASSERT_EQ(wide.lines.size(), 10u);
    std::vector<int> sizes;
    for (const OpeningLine& line : wide.lines) sizes.push_back(std::abs(line.score));
    std::sort(sizes.begin(), sizes.end());
    rules.margin = sizes[sizes.size() / 2];
    std::vector<OpeningLine> within;
    for (const OpeningLine& line : wide.lines)
        if (std::abs(line.score) <= rules.margin) within.push_back(line);
    // Some fall outside, or the case shows nothing.
    ASSERT_LT(within.size(), wide.lines.size());
    const OpeningsRun narrow = balancedOpenings(static_cast<int>(within.size()), rules, 5, 2, 1000);
    EXPECT_EQ(narrow.lines, within);
    EXPECT_GT(narrow.outsideMargin, 0);
}

// Lines that reach a position a line kept before reached are not kept; a run that cannot find its
// lines stops after its candidates with what it has, each of them counted once.
TEST(BalancedOpenings, ARepeatedPositionIsLeftOutAndARunStopsAtItsCandidates) {
    OpeningRules rules = shallowRules();
    rules.plies = 2;
    rules.choiceMargin = 0;  // the best moves only: few lines to draw
    const OpeningsRun run = balancedOpenings(100, rules, 3, 3, 24);
    EXPECT_EQ(run.candidates, 24);
    EXPECT_GT(run.repeated, 0);
    EXPECT_LT(run.lines.size(), 24u);
    EXPECT_EQ(static_cast<int>(run.lines.size()) + run.repeated + run.outsideMargin + run.ended, run.candidates);
    std::set<std::string> positions;
    for (const OpeningLine& line : run.lines) positions.insert(line.fen);
    EXPECT_EQ(positions.size(), run.lines.size());
}

// The repository's file, the scripts' default, reads as openings: 8-ply lines to distinct
// positions, each scored within the default margin by the check its comment records.
TEST(BalancedOpenings, TheRepositoryFileHoldsDistinctLinesWithinTheMargin) {
    const std::string text = testing::readFile(std::string(QEV_SOURCE_DIR) + "/tuning/openings.pgn");
    std::vector<std::vector<std::string>> openings;
    std::string error;
    ASSERT_TRUE(readOpenings(text, "tuning/openings.pgn", openings, error)) << error;
    ASSERT_GE(openings.size(), 100u);
    std::set<std::string> positions;
    for (const auto& moves : openings) {
        EXPECT_EQ(moves.size(), 8u);
        positions.insert(lastPosition(moves));
    }
    EXPECT_EQ(positions.size(), openings.size());
    const OpeningRules defaults;
    const std::regex comment(R"(\{([+-]?\d+) at depth (\d+)\} \*)");
    std::size_t scored = 0;
    for (auto found = std::sregex_iterator(text.begin(), text.end(), comment); found != std::sregex_iterator(); ++found) {
        EXPECT_LE(std::abs(std::stoi((*found)[1].str())), defaults.margin);
        EXPECT_EQ(std::stoi((*found)[2].str()), defaults.depth);
        ++scored;
    }
    EXPECT_EQ(scored, openings.size());
}

}  // namespace
}  // namespace qev
