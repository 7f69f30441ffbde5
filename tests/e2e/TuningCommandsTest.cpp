#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/Process.h"
#include "support/Texts.h"

namespace qev {
namespace {

using testing::readFile;
using testing::runProcess;
using testing::TempDirectory;

using testing::Banner;

// The tools end the program: whatever follows on the input is never read.
TEST(TuningCommands, RunTheToolInTheWorkingDirectoryAndEnd) {
    TempDirectory directory;
    auto result = runProcess(QEV_BINARY, {}, "test 0\nhelp\n", directory.path());
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, Banner + "qev> ");
    EXPECT_EQ(readFile(directory.file("Testing.pgn")), "\n\nEngine 1 wins: 0\nEngine 2 wins: 0\nDraws: 0\n");

    result = runProcess(QEV_BINARY, {}, "evolution 0\nhelp\n", directory.path());
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, Banner + "qev> ");
    EXPECT_TRUE(std::filesystem::exists(directory.file("members.txt")));
    EXPECT_TRUE(std::filesystem::exists(directory.file("average_and_desviation.txt")));
}

TEST(TuningCommands, ArgumentThatIsNoNumberLeavesTheConsoleRunning) {
    TempDirectory directory;
    const auto result = runProcess(QEV_BINARY, {}, "test many\nquit\n", directory.path());
    EXPECT_EQ(result.output, Banner + "qev> qev> Program quit\n");
    EXPECT_FALSE(std::filesystem::exists(directory.file("Testing.pgn")));
}

}  // namespace
}  // namespace qev
