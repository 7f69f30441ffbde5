#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/Process.h"

namespace qev {
namespace {

using testing::runProcess;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) result.push_back(line);
    return result;
}

// depth score centiseconds nodes, then the variation.
const std::regex ThinkingLine(R"(\d+ -?\d+ \d+ \d+( [a-h][1-8][a-h][1-8][NBRQ]?)*)");

TEST(SearchTool, ThinkingLinesThenTheBestMove) {
    auto result = runProcess(QEV_TOOL_BINARY, {"search", "3"}, "");
    EXPECT_EQ(result.exitStatus, 0);
    auto output = lines(result.output);
    ASSERT_GE(output.size(), 4u);  // at least one line per depth
    for (std::size_t i = 0; i + 1 < output.size(); ++i) EXPECT_TRUE(std::regex_match(output[i], ThinkingLine)) << output[i];
    EXPECT_EQ(output[0].substr(0, 2), "1 ");
    EXPECT_EQ(output[output.size() - 2].substr(0, 2), "3 ");
    EXPECT_TRUE(std::regex_match(output.back(), std::regex(R"(bestmove [a-h][1-8][a-h][1-8] score -?\d+)")));

    // Depth 1 is one root call: one thinking line.
    output = lines(runProcess(QEV_TOOL_BINARY, {"search", "1"}, "").output);
    ASSERT_EQ(output.size(), 2u);
    EXPECT_TRUE(std::regex_match(output[0], ThinkingLine)) << output[0];
    EXPECT_EQ(output[0].substr(0, 2), "1 ");

    // A mate in one ends the search after its first line, whatever the depth asked for.
    result = runProcess(QEV_TOOL_BINARY, {"search", "6", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1"}, "");
    output = lines(result.output);
    ASSERT_EQ(output.size(), 2u);
    EXPECT_TRUE(std::regex_match(output[0], std::regex(R"(1 9999 \d+ \d+ a1a8)"))) << output[0];
    EXPECT_EQ(output[1], "bestmove a1a8 score 9999");
}

TEST(SearchTool, BenchSignatureRepeats) {
    const auto first = lines(runProcess(QEV_TOOL_BINARY, {"bench", "3"}, "").output);
    const auto second = lines(runProcess(QEV_TOOL_BINARY, {"bench", "3"}, "").output);
    ASSERT_GE(first.size(), 9u);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i + 1 < first.size(); ++i) EXPECT_EQ(first[i], second[i]);
    const std::regex total(R"((\d+) nodes \d+ ms \d+ nps)");
    std::smatch a, b;
    ASSERT_TRUE(std::regex_match(first.back(), a, total)) << first.back();
    ASSERT_TRUE(std::regex_match(second.back(), b, total)) << second.back();
    EXPECT_EQ(a[1], b[1]);
}

TEST(SearchTool, BadArgumentsExitWithStatusTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"search"}, {"search", "0"}, {"search", "x"}, {"search", "3", "bad fen"}, {"search", "3", "8/8/8/8/8/8/8/8 w - -", "more"},
        {"bench", "-2"}, {"bench", "2", "3"},
    };
    for (const auto& args : cases) {
        const auto result = runProcess(QEV_TOOL_BINARY, args, "");
        EXPECT_EQ(result.exitStatus, 2) << args.size();
        EXPECT_FALSE(result.errors.empty());
    }
}

}  // namespace
}  // namespace qev
