/*
 * Runs the tool's evaluation command as a separate process and checks its score, its explanation
 * of that score and its refusals. Scores are seen from the side to move, so the same position
 * changes its sign with the colour. The explanation is compared with a plain run on the same
 * arguments, which avoids fixing the score of each evaluation in the test. Refused input gives
 * status 2, a message on standard error and nothing on standard output.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Process.h"
#include "support/Texts.h"

namespace qev {
namespace {

using testing::runProcess;

TEST(EvalTool, PrintsTheSideToMovesScore) {
    // Knight g1 near two Black pawns: the closeness weight doubles from 20 plies on.
    const std::string knightFen = "k7/8/8/8/8/4p2p/8/4K1N1 w - - 0 1";
    // The lone king scores 60 for White to move and -60 for Black. Histories of 19 and 20 plies
    // stand on either side of the weight's change and move the score from -282 to -280; 640 plies
    // still give -280. The option may come before or after the FEN.
    struct Case { std::vector<std::string> args; const char* output; };
    const Case cases[] = {
        {{"eval"}, "0\n"},
        {{"eval", "k7/8/8/8/4K3/8/8/8 w - - 0 1"}, "60\n"},
        {{"eval", "k7/8/8/8/4K3/8/8/8 b - - 0 1"}, "-60\n"},
        {{"eval", knightFen, "--history", "19"}, "-282\n"},
        {{"eval", "--history", "20", knightFen}, "-280\n"},
        {{"eval", knightFen, "--history", "640"}, "-280\n"},
    };
    for (const auto& c : cases) {
        const auto result = runProcess(QEV_TOOL_BINARY, c.args, "");
        EXPECT_EQ(result.exitStatus, 0) << c.args.back();
        EXPECT_EQ(result.output, c.output) << c.args.back();
    }
}

// The trace ends with the score that eval alone prints, for each evaluation; its rows are the
// terms, then their totals.
TEST(EvalTool, TraceExplainsTheScore) {
    const std::string fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 4 4";
    // The number of words tells the choices apart further down: none is the default evaluation,
    // four the strong one without a network, and two the strong one with its network.
    const std::vector<std::vector<std::string>> choices = {{}, {"--search", "strong", "--net", "none"}, {"--search", "strong"}};
    for (const auto& choice : choices) {
        std::vector<std::string> plain = {"eval", fen};
        plain.insert(plain.end(), choice.begin(), choice.end());
        std::vector<std::string> traced = plain;
        traced.push_back("--trace");
        const auto score = runProcess(QEV_TOOL_BINARY, plain, "");
        const auto trace = runProcess(QEV_TOOL_BINARY, traced, "");
        ASSERT_EQ(score.exitStatus, 0) << score.errors;
        ASSERT_EQ(trace.exitStatus, 0) << trace.errors;
        const std::vector<std::string> rows = testing::lines(trace.output);
        // The plain output ends in a newline, which is cut off before the comparison.
        EXPECT_EQ(rows.back(), "score " + score.output.substr(0, score.output.size() - 1) + " (Black to move)");
        if (choice.size() == 2) {
            EXPECT_TRUE(rows[0].starts_with("network output ")) << trace.output;
            continue;
        }
        const bool tapered = !choice.empty();
        // The tapered trace has two rows before its terms, the other one has one. From there on
        // both have eight terms from material to king, then the total and the score, ten rows in
        // all: 12 rows when tapered and 11 otherwise.
        const std::size_t first = tapered ? 2 : 1;
        ASSERT_EQ(rows.size(), first + 10) << trace.output;
        if (tapered) {
            // No piece has been taken in this position, so the phase is at its full value.
            EXPECT_EQ(rows[0], "phase 24 of 24");
        }
        EXPECT_TRUE(rows[first].starts_with("material ")) << trace.output;
        EXPECT_TRUE(rows[first + 7].starts_with("king ")) << trace.output;
        EXPECT_TRUE(rows[first + 8].starts_with("total ")) << trace.output;
    }
    // Even "none" counts as naming a network, so it is refused without the strong search.
    const auto designedWithNet = runProcess(QEV_TOOL_BINARY, {"eval", "--net", "none"}, "");
    EXPECT_EQ(designedWithNet.exitStatus, 2);
    EXPECT_NE(designedWithNet.errors.find("a network goes with --search strong"), std::string::npos);
}

// 641 is one more than the longest history accepted above. The list also has an option without its
// value, a value that is no number and a text that is no FEN.
TEST(EvalTool, BadInputExitsWithStatusTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"eval", "--history", "641"},
        {"eval", "--history", "-1"},
        {"eval", "--history"},
        {"eval", "--history", "x"},
        {"eval", "not a fen"},
        {"eval", "4k3/8/8/8/8/8/8/4K3 w - -", "extra"},
        {"evalspeed", "0"},
    };
    for (const auto& args : cases) {
        const auto result = runProcess(QEV_TOOL_BINARY, args, "");
        EXPECT_EQ(result.exitStatus, 2) << args.back();
        EXPECT_TRUE(result.output.empty());
        EXPECT_FALSE(result.errors.empty());
    }
}

}  // namespace
}  // namespace qev
