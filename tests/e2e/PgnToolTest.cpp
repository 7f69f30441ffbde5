/*
 * Plays a short match with the tool, converts its game file to standard PGN and has the external
 * pgn-extract read it back. The steps depend on each other: the match leaves Testing.pgn in a
 * temporary directory, both the conversion and the score table read that file, and pgn-extract
 * reads the converted copy. Wins, losses and draws recounted from pgn-extract's output must equal
 * the score table's. A second test covers refused arguments.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "support/Process.h"
#include "support/Texts.h"

namespace qev {
namespace {

using testing::lines;
using testing::readFile;
using testing::runProcess;
using testing::TempDirectory;

// Debian installs it among the games.
std::string pgnExtract() {
    for (const char* path : {"/usr/games/pgn-extract", "/usr/bin/pgn-extract", "/usr/local/bin/pgn-extract"})
        if (access(path, X_OK) == 0) return path;
    // Empty means none of the paths is executable; the caller then skips its test.
    return "";
}

// Counts only lines that begin with the tag. Callers end the tag with a space, so "[Event " does
// not also count "[EventDate ".
int countTags(const std::string& text, const std::string& tag) {
    int count = 0;
    for (const std::string& line : lines(text)) count += line.rfind(tag, 0) == 0;
    return count;
}

// A standard reader finds every game of a test run, legal move by legal move, with the
// results the score counts.
TEST(PgnTool, PgnExtractReadsTheGamesAndTheResultsThatTheScoreCounts) {
    const std::string extract = pgnExtract();
    if (extract.empty()) GTEST_SKIP() << "pgn-extract is not installed (apt-get install pgn-extract)";
    TempDirectory directory;
    // Fast moves and the real stop after 120 moves a side.
    const auto run = runProcess(QEV_TOOL_BINARY, {"test", "4", "--jobs", "4", "--move-time", "2"}, "", directory.path());
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const auto converted = runProcess(QEV_TOOL_BINARY, {"pgn", directory.file("Testing.pgn")}, "");
    ASSERT_EQ(converted.exitStatus, 0) << converted.errors;
    const std::string standard = directory.file("standard.pgn");
    {
        std::FILE* out = std::fopen(standard.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fwrite(converted.output.data(), 1, converted.output.size(), out);
        // Closing flushes the buffered text, so it must come before pgn-extract opens the file.
        std::fclose(out);
    }
    // Every game read back whole: pgn-extract checks each move and writes what it read.
    const auto all = runProcess(extract, {"-s", "-l", directory.file("log.txt"), standard}, "");
    EXPECT_EQ(all.exitStatus, 0);
    EXPECT_EQ(countTags(all.output, "[Event "), 4);
    // Complaints about unreadable games or illegal moves go to this log, so it must stay empty.
    EXPECT_EQ(readFile(directory.file("log.txt")), "");

    const auto score = runProcess(QEV_TOOL_BINARY, {"score", directory.file("Testing.pgn")}, "");
    const std::vector<std::string> table = lines(score.output);
    ASSERT_GE(table.size(), 2u);
    int wins = 0, losses = 0, draws = 0;
    // The starred field is read but not stored or counted, hence 3 conversions for four numbers.
    ASSERT_EQ(std::sscanf(table[1].c_str(), "Engine 1 %*d %d %d %d", &wins, &losses, &draws), 3) << table[1];
    // Engine 1 is White in games 1 and 3.
    int engine1Wins = 0, engine1Losses = 0, drawn = 0;
    for (const char* result : {"1-0", "0-1", "1/2-1/2"}) {
        const auto selected = runProcess(extract, {"-s", std::string("-Tr") + result, standard}, "");
        for (const std::string& line : lines(selected.output)) {
            if (line.rfind("[White ", 0) != 0) continue;
            const bool engine1White = line == "[White \"Engine 1\"]";
            // A decisive game is Engine 1's win when "White won" and "Engine 1 was White" agree:
            // for 0-1 with Engine 1 as Black, false == false counts a win.
            if (std::string(result) == "1/2-1/2") ++drawn;
            else if ((std::string(result) == "1-0") == engine1White) ++engine1Wins;
            else ++engine1Losses;
        }
    }
    EXPECT_EQ(engine1Wins, wins);
    EXPECT_EQ(engine1Losses, losses);
    EXPECT_EQ(drawn, draws);
    EXPECT_EQ(countTags(converted.output, "[Termination "), 4);
}

TEST(PgnTool, BadArgumentsExitWithStatusTwo) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"pgn"}, {"pgn", "/nonexistent/file.pgn"}, {"pgn", "a.pgn", "--moves", "x"}}) {
        const auto result = runProcess(QEV_TOOL_BINARY, args, "");
        EXPECT_EQ(result.exitStatus, 2) << args.back();
        EXPECT_FALSE(result.errors.empty());
    }
}

}  // namespace
}  // namespace qev
