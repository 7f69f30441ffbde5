// qev's optional arguments and the tool's --threads: the multi-thread searches through the
// real binaries. Their node counts depend on the threads' timing, so only the moves are compared.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "eval/EvaluationParameters.h"
#include "eval/WeightsFile.h"
#include "support/Process.h"
#include "support/Texts.h"

namespace qev {
namespace {

using testing::Banner;
using testing::lines;
using testing::runProcess;

const std::string Usage = "usage: qev [--threads N] [--hash MIB] [--weights FILE]\n";

TEST(ProgramArguments, UnknownOrBadArgumentPrintsTheUsageAndExitsTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown argument \"--bogus\""},
        {{"xboard"}, "unknown argument \"xboard\""},
        {{"--threads"}, "--threads needs a number"},
        {{"--threads", "0"}, "--threads takes a count of 1 or more, not \"0\""},
        {{"--threads", "-2"}, "--threads takes a count of 1 or more, not \"-2\""},
        {{"--threads", "2x"}, "--threads takes a count of 1 or more, not \"2x\""},
        {{"--hash", "0"}, "--hash takes MiB from 1 to 16384, not \"0\""},
        {{"--hash", "16385"}, "--hash takes MiB from 1 to 16384, not \"16385\""},
        {{"--threads", "2", "--hash"}, "--hash needs a number"},
        {{"--threads", "2", "4"}, "unknown argument \"4\""},
        {{"--weights"}, "--weights needs a file"},
    };
    for (const Case& c : cases) {
        const auto result = runProcess(QEV_BINARY, c.args, "quit\n");
        EXPECT_EQ(result.exitStatus, 2) << c.reason;
        EXPECT_EQ(result.output, "") << c.reason;
        EXPECT_EQ(result.errors, "qev: " + c.reason + "\n" + Usage);
    }
}

// A weights file plays from the first search on; one that is refused ends the program at once.
TEST(ProgramArguments, WeightsFromAFile) {
    testing::TempDirectory directory;
    EvaluationParameters weights;
    weights.setTunableWeight(0, -60);  // doubled pawns weigh six times their default
    std::string error;
    ASSERT_TRUE(writeWeightsFile(directory.file("weights.txt"), weights, error)) << error;
    {
        std::FILE* bad = std::fopen(directory.file("bad.txt").c_str(), "w");
        ASSERT_NE(bad, nullptr);
        std::fputs("noSuchWeight 3\n", bad);
        std::fclose(bad);
    }
    // Doubled pawns for White: the static score differs by the weight's change.
    const std::string position = "xboard\nsetboard 4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1\npost\nsd 1\ngo\nquit\n";
    const auto scoreOf = [&](const std::vector<std::string>& args) {
        const auto result = runProcess(QEV_BINARY, args, position, directory.path());
        EXPECT_EQ(result.exitStatus, 0) << result.errors;
        std::smatch match;
        EXPECT_TRUE(std::regex_search(result.output, match, std::regex("\n1 (-?\\d+) "))) << result.output;
        return match.size() > 1 ? std::stoi(match[1]) : 0;
    };
    EXPECT_EQ(scoreOf({"--weights", "weights.txt"}), scoreOf({}) - 50);

    for (const char* file : {"missing.txt", "bad.txt"}) {
        SCOPED_TRACE(file);
        const auto result = runProcess(QEV_BINARY, {"--weights", file}, "quit\n", directory.path());
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.output, "");
        EXPECT_NE(result.errors.find(file), std::string::npos) << result.errors;
    }
}

TEST(ProgramArguments, ConsoleAndXBoardPlayOnSeveralThreads) {
    auto result = runProcess(QEV_BINARY, {"--threads", "3", "--hash", "1"}, "quit\n");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, Banner + "qev> Program quit\n");
    EXPECT_EQ(result.errors, "");

    // More threads than the machine has are clamped, with a note.
    result = runProcess(QEV_BINARY, {"--threads", "100000"}, "quit\n");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(std::regex_match(result.errors,
                                 std::regex("qev: --threads 100000 is more than the \\d+ hardware threads; using \\d+\n")))
        << result.errors;

    result = runProcess(QEV_BINARY, {"--hash", "2", "--threads", "3"}, "sd 4\ngo\nquit\n");
    EXPECT_EQ(result.exitStatus, 0);
    auto output = lines(result.output);
    ASSERT_GE(output.size(), 2u);
    EXPECT_TRUE(std::regex_match(output[output.size() - 2], std::regex("Computer's move: [a-h][1-8][a-h][1-8] depth: 4/\\d+")))
        << output[output.size() - 2];

    testing::TempDirectory directory;
    result = runProcess(QEV_BINARY, {"--threads", "2"}, "xboard\nprotover 2\nsd 3\ngo\n", directory.path());
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(std::regex_search(result.output, std::regex("\nmove [a-h][1-8][a-h][1-8]\n"))) << result.output;
}

TEST(ProgramArguments, ToolSearchesOnSeveralThreads) {
    // A mate in one is found whichever thread's table entry the main thread meets first.
    auto result = runProcess(QEV_TOOL_BINARY, {"search", "6", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "--threads", "3"}, "");
    EXPECT_EQ(result.exitStatus, 0);
    auto output = lines(result.output);
    ASSERT_FALSE(output.empty());
    EXPECT_TRUE(std::regex_match(output.back(), std::regex("bestmove a1a8 score (9999|10000)"))) << output.back();

    result = runProcess(QEV_TOOL_BINARY, {"bench", "3", "--threads", "2"}, "");
    EXPECT_EQ(result.exitStatus, 0);
    output = lines(result.output);
    ASSERT_EQ(output.size(), 10u);
    EXPECT_TRUE(std::regex_match(output.back(), std::regex("\\d+ nodes \\d+ ms \\d+ nps"))) << output.back();

    for (const std::vector<std::string>& args : {std::vector<std::string>{"bench", "--threads", "0"},
                                                 std::vector<std::string>{"search", "3", "--threads"},
                                                 std::vector<std::string>{"search", "--threads", "2"}}) {
        result = runProcess(QEV_TOOL_BINARY, args, "");
        EXPECT_EQ(result.exitStatus, 2) << args[0];
        EXPECT_EQ(result.output, "");
    }
}

}  // namespace
}  // namespace qev
