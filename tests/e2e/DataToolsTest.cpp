/*
 * Generates the same five games twice, once in a single run with two jobs and once through printed
 * shell commands that each play a chunk, and requires equal bytes from both. The file of the
 * single run is then dumped as text and, with one byte added, used to check that damaged files are
 * refused. All steps work in one temporary directory and build on the files of the steps before,
 * so their order matters.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/Texts.h"

namespace qev {
namespace {

using testing::readFile;
using testing::runProcess;
using testing::TempDirectory;

// A run split into chunk commands gives, joined in name order, the file of one run; the dump
// shows each position as a line.
TEST(DataTools, ChunkCommandsJoinToTheRunAndTheDumpShowsEachPosition) {
    TempDirectory directory;
    // Both ways of generating must get the same values here, or their bytes could not be compared.
    const std::vector<std::string> common = {"--nodes", "300", "--seed", "3", "--random-plies", "2"};
    std::vector<std::string> whole = {"datagen", "0", "-o", "whole.bin", "--games", "5", "--jobs", "2"};
    whole.insert(whole.end(), common.begin(), common.end());
    const auto run = runProcess(QEV_TOOL_BINARY, whole, "", directory.path());
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_NE(run.errors.find("datagen: whole.bin holds "), std::string::npos) << run.errors;

    // Five games in chunks of two make three commands, starting at games 0, 2 and 4; the last
    // chunk holds a single game.
    std::vector<std::string> split = {"datagen", "0", "-o", "part", "--games", "5", "--commands", "--chunk", "2"};
    split.insert(split.end(), common.begin(), common.end());
    const auto commands = runProcess(QEV_TOOL_BINARY, split, "", directory.path());
    ASSERT_EQ(commands.exitStatus, 0) << commands.errors;
    const std::vector<std::string> lines = testing::lines(commands.output);
    ASSERT_EQ(lines.size(), 3u) << commands.output;
    // The first game's number is padded with zeros in the part's name, so sorting by name also
    // sorts by game.
    EXPECT_NE(lines[2].find("'part.0000000004' --first-game 4 --games 1 --nodes 300 --seed 3"), std::string::npos)
        << lines[2];
    std::string joined;
    for (const std::string& line : lines) {
        // Each line goes to a shell just as it was printed, so its quoting is tested too. The part
        // names are relative, which is why the shell starts in the same directory.
        const auto part = runProcess("/bin/sh", {"-c", line}, "", directory.path());
        ASSERT_EQ(part.exitStatus, 0) << part.errors;
    }
    for (const char* name : {"part.0000000000", "part.0000000002", "part.0000000004"}) joined += readFile(directory.file(name));
    const std::string bytes = readFile(directory.file("whole.bin"));
    EXPECT_EQ(joined, bytes);

    const auto dump = runProcess(QEV_TOOL_BINARY, {"data-dump", "whole.bin", "--limit", "3"}, "", directory.path());
    ASSERT_EQ(dump.exitStatus, 0) << dump.errors;
    // A score follows the FEN, then one of 0, 0.5 and 1. Castling and en passant are shown as "-"
    // and the counters as 0 1 on each line.
    const std::regex line(R"([1-8pnbrqkPNBRQK/]+ [wb] - - 0 1,-?\d+,(0|0\.5|1),0)");
    const std::vector<std::string> shown = testing::lines(dump.output);
    ASSERT_EQ(shown.size(), 3u);
    for (const std::string& text : shown) EXPECT_TRUE(std::regex_match(text, line)) << text;

    // A torn file stops both commands with its name and the cut that keeps its records, and is
    // left as it was.
    testing::writeFile(directory.file("torn.bin"), bytes + "x");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"data-dump", "torn.bin"}, {"datagen", "0", "-o", "torn.bin", "--games", "9"}}) {
        SCOPED_TRACE(args[0]);
        const auto refused = runProcess(QEV_TOOL_BINARY, args, "", directory.path());
        EXPECT_EQ(refused.exitStatus, 1);
        EXPECT_NE(refused.errors.find("torn.bin: 1 bytes past its last whole record"), std::string::npos) << refused.errors;
        // Checked after each command, so neither a cut nor an addition to the damaged file would
        // go unnoticed.
        EXPECT_EQ(readFile(directory.file("torn.bin")), bytes + "x");
    }
}

}  // namespace
}  // namespace qev
