#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/Process.h"

namespace qev {
namespace {

using testing::runProcess;

const std::string Banner =
    "\nQEV Chess engine, \"Vexmoor\"\nversion 0.8 rev 4 KX, 21/5/07\n\n\"help\" displays a list of commands.\n\n";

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
    // Fool's mate typed for both sides; then the computer takes over the mated White.
    const auto result = runProcess(QEV_BINARY, {}, "f2f3 e7e5 g2g4 d8h4 go go\n");
    const std::string prompts = "qev> qev> qev> qev> qev> ";
    // The second search finds the first one's table entry, whose move is the empty one.
    const std::regex expected(prompts + R"(1 -10000 \d+ 0\n)" + "Computer's move: a1a1 depth: 1/0\n0-1 \\{Black mates\\}\n" +
                              "qev> " + R"(1 -10000 \d+ 0 a1a1\n)" +
                              "Computer's move: a1a1 depth: 1/0\n0-1 \\{Black mates\\}\nqev> ");
    EXPECT_TRUE(std::regex_match(result.output.substr(Banner.size()), expected)) << result.output;
}

}  // namespace
}  // namespace qev
