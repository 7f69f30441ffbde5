#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/Process.h"
#include "support/Texts.h"

namespace qev {
namespace {

using testing::runProcess;

using testing::Banner;

// Thinking lines vary with the clock and the seeded tie-breaks; their shape does not.
const std::string Thinking = R"((\d+ -?\d+ \d+ \d+( [a-h][1-8][a-h][1-8][NBRQ]?)*\n)+)";
const std::string ComputerMove = R"(Computer's move: [a-h][1-8][a-h][1-8] depth: 2/\d+\n)";

TEST(ConsoleGame, ComputerPlaysUndoAndNew) {
    // sd 2; go: the computer plays White; e7e5 is answered at once; undo takes back that answer only,
    // so White is to move and e7e5 is refused; new starts again, with the computer off.
    const auto result = runProcess(QEV_BINARY, {}, "sd 2\ngo\ne7e5\nundo\ne7e5\nnew\ne7e5\ne2e4\n");
    EXPECT_EQ(result.exitStatus, 0);
    const std::regex expected("qev> qev> " + Thinking + ComputerMove + "qev> " + Thinking + ComputerMove +
                              "qev> qev> Illegal move\\.\nqev> qev> Illegal move\\.\nqev> qev> ");
    ASSERT_EQ(result.output.substr(0, Banner.size()), Banner);
    EXPECT_TRUE(std::regex_match(result.output.substr(Banner.size()), expected)) << result.output;
}

TEST(ConsoleGame, OffStopsTheComputer) {
    const auto result = runProcess(QEV_BINARY, {}, "sd 2\ngo\noff\ne7e5\n");
    const std::regex expected("qev> qev> " + Thinking + ComputerMove + "qev> qev> qev> ");
    EXPECT_TRUE(std::regex_match(result.output.substr(Banner.size()), expected)) << result.output;
}

TEST(ConsoleGame, MatedComputerPrintsTheResultAndStops) {
    // Fool's mate typed for both sides; then the computer takes over the mated White. It has no
    // move to report, and the thinking line shows no variation.
    const auto result = runProcess(QEV_BINARY, {}, "f2f3 e7e5 g2g4 d8h4 go go\n");
    const std::string prompts = "qev> qev> qev> qev> qev> ";
    const std::regex expected(prompts + R"(1 -10000 \d+ 0\n)" + "0-1 \\{Black mates\\}\n" + "qev> " +
                              R"(1 -10000 \d+ 0\n)" + "0-1 \\{Black mates\\}\nqev> ");
    EXPECT_TRUE(std::regex_match(result.output.substr(Banner.size()), expected)) << result.output;
}

TEST(ConsoleGame, ComputerThatMatesPlaysTheMoveThenClaims) {
    // Black's d8h4 mates; the move is played, so White's reply is refused.
    const auto result = runProcess(QEV_BINARY, {}, "sd 2\nf2f3\ne7e5\ng2g4\ngo\ne1f2\n");
    const std::regex expected("qev> qev> qev> qev> qev> " + Thinking +
                              R"(Computer's move: d8h4 depth: 1/\d+\n0-1 \{Black mates\}\n)" +
                              "qev> Illegal move\\.\nqev> ");
    EXPECT_TRUE(std::regex_match(result.output.substr(Banner.size()), expected)) << result.output;
}

TEST(ConsoleGame, StalematedComputerOutOfTimeNeverPlaysTheEmptyMove) {
    // Sam Loyd's ten-move stalemate, then the computer takes Black with no time at all.
    const char* limits[] = {"st 0", "st -1"};
    for (const char* limit : limits) {
        SCOPED_TRACE(limit);
        const auto result = runProcess(QEV_BINARY, {},
                                       std::string(limit) +
                                           "\ne2e3\na7a5\nd1h5\na8a6\nh5a5\nh7h5\nh2h4\na6h6\na5c7\nf7f6\nc7d7\ne8f7\n"
                                           "d7b7\nd8d3\nb7b8\nd3h7\nb8c8\nf7g6\nc8e6\ngo\ne1e2\nquit\n");
        EXPECT_EQ(result.exitStatus, 0);
        std::string prompts;
        for (int i = 0; i < 21; ++i) prompts += "qev> ";
        const std::regex expected(prompts + R"((\d+ 0 \d+ \d+\n)+1/2-1/2 \{Stalemate\}\n)" +
                                  "qev> Illegal move\\.\nqev> Program quit\n");
        EXPECT_TRUE(std::regex_match(result.output.substr(Banner.size()), expected)) << result.output;
    }
}

}  // namespace
}  // namespace qev
