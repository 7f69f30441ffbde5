#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "board/Board.h"
#include "frontend/Engine.h"
#include "support/Process.h"
#include "tuning/Openings.h"

namespace qev {
namespace {

using testing::readFile;
using testing::runProcess;
using testing::TempDirectory;

// The file's lines read back as openings, and each one's score is what qev-tool search gives its
// last position: the check is the search a developer can run by hand. The same seed writes the
// same file on one thread.
TEST(OpeningsTool, WritesLinesThatReadBackScoredAsTheSearchToolScoresThem) {
    TempDirectory directory;
    const std::vector<std::string> command = {"openings", "4", "--plies", "3", "--choice-depth", "3", "--depth", "5",
                                              "--margin", "60", "--seed", "9"};
    std::vector<std::string> toFile = command;
    toFile.insert(toFile.end(), {"--jobs", "3", "-o", "lines.pgn"});
    const auto written = runProcess(QEV_TOOL_BINARY, toFile, "", directory.path());
    ASSERT_EQ(written.exitStatus, 0) << written.errors;
    EXPECT_EQ(written.output, "");
    EXPECT_TRUE(std::regex_search(written.errors, std::regex(R"((^|\n)openings: 4 lines of \d+ candidates \()")))
        << written.errors;
    const std::string text = readFile(directory.file("lines.pgn"));

    std::vector<std::vector<std::string>> openings;
    std::string error;
    ASSERT_TRUE(readOpenings(text, "lines.pgn", openings, error)) << error;
    ASSERT_EQ(openings.size(), 4u);
    const std::regex comment(R"(\{([+-]?\d+) at depth 5\} \*)");
    std::vector<int> scores;
    for (auto found = std::sregex_iterator(text.begin(), text.end(), comment); found != std::sregex_iterator(); ++found)
        scores.push_back(std::stoi((*found)[1].str()));
    ASSERT_EQ(scores.size(), openings.size()) << text;
    for (std::size_t i = 0; i < openings.size(); ++i) {
        SCOPED_TRACE(i + 1);
        ASSERT_EQ(openings[i].size(), 3u);
        auto board = std::make_unique<Board>();
        for (const std::string& move : openings[i]) board->makeMove(parseMove(*board, move));
        const auto searched = runProcess(QEV_TOOL_BINARY, {"search", "5", board->toFen(), "--search", "strong", "--net", "none"}, "");
        std::smatch result;
        ASSERT_TRUE(std::regex_search(searched.output, result, std::regex(R"(\nbestmove \S+ score (-?\d+)\n$)")))
            << searched.output;
        // After three plies Black is to move; the file scores for White.
        EXPECT_EQ(scores[i], -std::stoi(result[1].str()));
        EXPECT_LE(std::abs(scores[i]), 60);
    }

    std::vector<std::string> toOutput = command;
    toOutput.insert(toOutput.end(), {"--jobs", "1"});
    const auto printed = runProcess(QEV_TOOL_BINARY, toOutput, "");
    ASSERT_EQ(printed.exitStatus, 0) << printed.errors;
    EXPECT_EQ(printed.output, text);
}

}  // namespace
}  // namespace qev
