#include <gtest/gtest.h>

#include <string>

#include "support/Process.h"
#include "support/Texts.h"

namespace qev {
namespace {

using testing::runProcess;

using testing::Banner;

const std::string Help =
    "go - computer plays for the side to move\n"
    "off - computer stops playing\n"
    "st n - search for n seconds per move\n"
    "sd n - search whit n depth per move\n"
    "undo - takes back a move\n"
    "new - starts a new game\n"
    "test n - test n games with the testAndTune tool\n"
    "quit - quit the program\n"
    "evolution n - learn from sefl-play during n generations of a 50 members population\n"
    "xboard - switch to XBoard mode\n"
    "Enter moves in coordinate notation, e.g., e2e4, e7e8Q\n";

std::string console(const std::string& input) {
    const auto result = runProcess(QEV_BINARY, {}, input);
    EXPECT_EQ(result.exitStatus, 0);
    return result.output;
}

TEST(Console, BannerHelpQuitAndEndOfInput) {
    EXPECT_EQ(console(""), Banner + "qev> ");
    EXPECT_EQ(console("help\nquit\n"), Banner + "qev> " + Help + "qev> Program quit\n");
    EXPECT_EQ(console("quit extra words\n"), Banner + "qev> Program quit\n");
}

TEST(Console, IllegalMovesAndWordsThatAreNoCommand) {
    const std::string longWord(5000, 'x');
    EXPECT_EQ(console("e2e5 E2E4 hello " + longWord + " e2e4 e2e4\n"),
              Banner + "qev> Illegal move.\nqev> Illegal move.\nqev> Illegal move.\nqev> Illegal move.\nqev> " +
                  "qev> Illegal move.\nqev> ");
}

TEST(Console, UndoNewAndLimitArguments) {
    // Moves taken back with undo can be played again; new restores the initial position.
    EXPECT_EQ(console("e2e4 e7e5 undo undo undo e2e4 e7e5 new e7e5 e2e4\n"),
              Banner + "qev> qev> qev> qev> qev> qev> qev> qev> qev> Illegal move.\nqev> qev> ");
    // A limit word without a number keeps the limits and consumes only its argument.
    EXPECT_EQ(console("st x sd e2e4 e2e4\n"), Banner + "qev> qev> qev> qev> ");
    EXPECT_EQ(console("st"), Banner + "qev> ");
}

TEST(Console, FullGameRefusesFurtherMoves) {
    std::string input;
    for (const auto& move : testing::knightShuffle(640)) input += move + " ";
    input += "g1f3\n";
    std::string expected = Banner;
    for (int ply = 0; ply < 640; ++ply) expected += "qev> ";
    expected += "qev> Illegal move.\nqev> ";
    EXPECT_EQ(console(input), expected);
}

}  // namespace
}  // namespace qev
