/*
 * Starts the tuning runs from both front ends, the interactive console and qev-tool, and judges
 * them by the files they leave in a temporary working directory. From the console a run ends the
 * program, while an unusable argument only brings the prompt back. The last two tests spoil an
 * output file in two ways: a directory under its name is caught before the first game, while a
 * link to /dev/full can be opened and fails only when written to. Both must end with status 2.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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
    // The output stops at the first prompt, with no second prompt and no help text, which shows
    // that "help" was not read. With zero games the file holds only the tally.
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
    // Two prompts appear, one that read "test many" and one that read "quit", so the console
    // survived the bad argument.
    EXPECT_EQ(result.output, Banner + "qev> qev> Program quit\n");
    EXPECT_FALSE(std::filesystem::exists(directory.file("Testing.pgn")));
}

// A run whose results could not be kept plays no game: both front ends check every file first.
TEST(TuningCommands, AFileThatCannotBeWrittenStopsTheRunBeforeItsFirstGame) {
    // Console cases give their command on standard input and tool cases give theirs as arguments,
    // so one of the two fields is empty in each row.
    const struct {
        const char* binary;
        std::vector<std::string> args;
        const char* input;
        const char* blocked;  // made a directory
        const char* gameFile;
    } cases[] = {
        {QEV_BINARY, {}, "evolution 1\n", "members.txt", "Evolution.pgn"},
        {QEV_BINARY, {}, "test 1\n", "Testing.pgn", "Testing.pgn"},
        {QEV_TOOL_BINARY, {"evolution", "1"}, "", "average_and_desviation.txt", "Evolution.pgn"},
        {QEV_TOOL_BINARY, {"evolution", "1"}, "", "members.txt.new", "Evolution.pgn"},
        {QEV_TOOL_BINARY, {"evolution", "1"}, "", "Evolution.pgn", "Evolution.pgn"},
        {QEV_TOOL_BINARY, {"test", "2"}, "", "Testing.pgn", "Testing.pgn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input) + (c.args.empty() ? "" : c.args[0]) + " " + c.blocked);
        TempDirectory directory;
        // A directory cannot be opened for writing even by root, who would pass a mere permission
        // bit.
        std::filesystem::create_directory(directory.file(c.blocked));
        const auto result = runProcess(c.binary, c.args, c.input, directory.path());
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_NE(result.errors.find(std::string("cannot write ") + c.blocked + ": Is a directory"), std::string::npos)
            << result.errors;
        EXPECT_EQ(result.output.find("started"), std::string::npos);
        // Where the blocked name is the game file itself, the directory made above already exists
        // under it, so its absence can be tested only in the other cases.
        if (std::string(c.gameFile) != c.blocked) {
            EXPECT_FALSE(std::filesystem::exists(directory.file(c.gameFile)));
        }
    }
}

// A write that fails during the run ends it at once, with the files written before kept.
TEST(TuningCommands, AWriteThatFailsDuringTheRunEndsIt) {
    // On Linux this device opens normally and refuses every write as if the disk were full, so the
    // check made before the run does not catch it.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "needs /dev/full";
    const std::vector<std::string> fast = {"--jobs", "2", "--move-time", "2", "--moves", "2"};
    for (const char* tool : {"evolution", "test"}) {
        SCOPED_TRACE(tool);
        TempDirectory directory;
        const std::string gameFile = std::string(tool) == "evolution" ? "Evolution.pgn" : "Testing.pgn";
        // The link gives the device the name that the tool writes to, so no special option is
        // needed.
        std::filesystem::create_symlink("/dev/full", directory.file(gameFile));
        std::vector<std::string> args = {tool, "2"};
        args.insert(args.end(), fast.begin(), fast.end());
        const auto result = runProcess(QEV_TOOL_BINARY, args, "", directory.path());
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_NE(result.errors.find("cannot write " + gameFile + ": No space left on device"), std::string::npos)
            << result.errors;
        // Only evolution keeps a population, so the test run has no members.txt to look at.
        if (std::string(tool) == "evolution") {
            // Saved before the first match, and not past it: that match is played again next time.
            const std::string members = readFile(directory.file("members.txt"));
            EXPECT_EQ(members.substr(0, 3), "0\n\n");
        }
    }
}

}  // namespace
}  // namespace qev
