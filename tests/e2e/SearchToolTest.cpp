#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/Board.h"
#include "board/Move.h"
#include "support/Boards.h"
#include "support/Process.h"
#include "support/Texts.h"

namespace qev {
namespace {

using testing::runProcess;

using testing::lines;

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

    // A mate in one ends the search after its first line, whatever the depth asked for; the
    // first iteration meets it in the quiescence search, which scores mate 10000 at any ply.
    result = runProcess(QEV_TOOL_BINARY, {"search", "6", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1"}, "");
    output = lines(result.output);
    ASSERT_EQ(output.size(), 2u);
    EXPECT_TRUE(std::regex_match(output[0], std::regex(R"(1 10000 \d+ \d+ a1a8)"))) << output[0];
    EXPECT_EQ(output[1], "bestmove a1a8 score 10000");

    // A mated side has no move to name.
    output = lines(runProcess(QEV_TOOL_BINARY, {"search", "3", "R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1"}, "").output);
    ASSERT_EQ(output.size(), 2u);
    EXPECT_TRUE(std::regex_match(output[0], std::regex(R"(1 -10000 \d+ 0)"))) << output[0];
    EXPECT_EQ(output[1], "bestmove none score -10000");
}

TEST(SearchTool, BenchAtDepthFiveGivesItsSignature) {
    // Pinned: a changed history increment, null-move depth or extension shows only here.
    const std::vector<std::string> expected = {
        "1 bestmove e2e4 score 37 depth 5 nodes 9065",     "2 bestmove c3a4 score 43 depth 5 nodes 111450",
        "3 bestmove f1e1 score 10 depth 5 nodes 59650",    "4 bestmove d5f6 score 9997 depth 2 nodes 2576",
        "5 bestmove b1g6 score 9995 depth 2 nodes 610",    "6 bestmove b4c4 score 26 depth 5 nodes 16711",
        "7 bestmove e1d2 score 140 depth 5 nodes 942",     "8 bestmove e4d5 score 22 depth 5 nodes 13411",
        "9 bestmove b2b4 score 284 depth 5 nodes 1488",
    };
    const auto output = lines(runProcess(QEV_TOOL_BINARY, {"bench", "5"}, "").output);
    ASSERT_EQ(output.size(), expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(output[i], expected[i]);
    EXPECT_TRUE(std::regex_match(output.back(), std::regex(R"(215903 nodes \d+ ms \d+ nps)"))) << output.back();
}

TEST(SearchTool, StrongBenchAtDepthNineGivesItsSignature) {
    // The strong profile is deterministic too: a changed margin, reduction or order shows here,
    // with the hand-made evaluation, which no network file changes.
    const std::vector<std::string> expected = {
        "1 bestmove d2d4 score 23 depth 9 nodes 27680",   "2 bestmove c3d5 score 61 depth 9 nodes 50942",
        "3 bestmove c4d5 score 21 depth 9 nodes 30298",   "4 bestmove d5f6 score 9997 depth 3 nodes 808",
        "5 bestmove b1g6 score 9995 depth 5 nodes 590",   "6 bestmove b4f4 score 19 depth 9 nodes 33486",
        "7 bestmove e2e3 score 117 depth 9 nodes 3522",   "8 bestmove e4d5 score 12 depth 9 nodes 11032",
        "9 bestmove b2b4 score 169 depth 9 nodes 11248",
    };
    const auto output = lines(runProcess(QEV_TOOL_BINARY, {"bench", "9", "--search", "strong", "--net", "none"}, "").output);
    ASSERT_EQ(output.size(), expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(output[i], expected[i]);
    EXPECT_TRUE(std::regex_match(output.back(), std::regex(R"(169606 nodes \d+ ms \d+ nps)"))) << output.back();
    // With the built-in network, the signature of the shipped file: it changes with the file.
    const auto shipped = lines(runProcess(QEV_TOOL_BINARY, {"bench", "9", "--search", "strong"}, "").output);
    EXPECT_TRUE(std::regex_match(shipped.back(), std::regex(R"(184363 nodes \d+ ms \d+ nps)"))) << shipped.back();
}

// A classic zugzwang, where only the quiet Rf1 wins: the strong profile with its hand-made
// evaluation finds it by depth 12 and keeps it (the network takes it at depth 25, seconds).
TEST(SearchTool, StrongSearchFindsTheQuietMoveOfAZugzwang) {
    const auto output = lines(runProcess(QEV_TOOL_BINARY,
                                         {"search", "14", "8/8/p1p5/1p5p/1P5p/8/PPP2K1p/4R1rk w - - 0 1", "--search",
                                          "strong", "--net", "none"},
                                         "")
                                  .output);
    ASSERT_FALSE(output.empty());
    EXPECT_TRUE(output.back().starts_with("bestmove e1f1 ")) << output.back();
}

TEST(SearchTool, EveryVariationPlaysFromTheRootAndStartsWithTheMove) {
    // Table hits copy rows that may hold stale or empty moves; a printed line never does.
    const char* const positions[] = {
        "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1",
        "2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "6k1/5ppp/8/8/8/8/5PPP/r5K1 w - - 0 1",
    };
    for (const char* fen : positions) {
        SCOPED_TRACE(fen);
        const auto output = lines(runProcess(QEV_TOOL_BINARY, {"search", "6", fen}, "").output);
        ASSERT_GE(output.size(), 2u);
        const std::string best = output.back().substr(9, output.back().find(' ', 9) - 9);
        for (std::size_t i = 0; i + 1 < output.size(); ++i) {
            SCOPED_TRACE(output[i]);
            std::istringstream words(output[i]);
            std::string word;
            for (int field = 0; field < 4; ++field) words >> word;
            auto board = testing::boardFromFen(fen);
            for (int ply = 0; words >> word; ++ply) {
                const Move move = parseMove(*board, word);
                ASSERT_FALSE(move.isEmpty()) << "ply " << ply;
                ASSERT_EQ(moveToText(move), word);
                if (ply == 0 && i + 2 == output.size()) {
                    EXPECT_EQ(word, best);
                }
                board->makeMove(move);
            }
        }
    }
}

TEST(SearchTool, AScoreOnTheWindowsBoundStillEndsItsDepth) {
    // Here the root score flips between -28 and -29, so each narrow window fails the other way;
    // the full window ends the depth after both kinds have failed twice.
    for (const char* depth : {"5", "6"}) {
        SCOPED_TRACE(depth);
        const auto result = runProcess(QEV_TOOL_BINARY, {"search", depth, "3qk1r1/r2pp3/7b/2n3pP/2b5/P3KP1R/3BN3/R3QB2 w - -"}, "");
        const auto output = lines(result.output);
        ASSERT_FALSE(output.empty());
        EXPECT_EQ(output.back().substr(0, 9), "bestmove ");
        int calls[8] = {};
        for (std::size_t i = 0; i + 1 < output.size(); ++i) ++calls[std::stoi(output[i]) & 7];
        for (int d = 1; d <= std::stoi(depth); ++d) {
            EXPECT_GE(calls[d], 1) << "depth " << d;
            EXPECT_LE(calls[d], 5) << "depth " << d;
        }
    }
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
