// The tool's engines take a network as qev does, and random-network writes one of the build's
// shape for measurements.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "eval/Network.h"
#include "eval/NetworkFile.h"
#include "support/Networks.h"
#include "support/Process.h"
#include "support/Texts.h"

namespace qev {
namespace {

using testing::lines;
using testing::runProcess;

// A network that gives the same value for each position makes the scores known in advance, which
// shows that the search really used the file it was given.
TEST(NetworkTool, SearchAndBenchTakeANetwork) {
    testing::TempDirectory directory;
    const std::string constant = directory.file("constant.nnue");
    testing::writeNetwork(constant, testing::constantNetworkWeights(250));
    // Every position is worth 250 to its side to move and no first move checks: the root's moves
    // are worth -250 at depth 1.
    auto result = runProcess(QEV_TOOL_BINARY, {"search", "1", "--search", "strong", "--net", constant}, "");
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    // All first moves tie at -250, so the pattern fixes the score and leaves the move open.
    EXPECT_TRUE(std::regex_match(lines(result.output).back(), std::regex("bestmove [a-h][1-8][a-h][1-8] score -250")))
        << result.output;
    // The bench reports each position on a line that starts with its number; the first one is
    // enough to show that the network arrived.
    result = runProcess(QEV_TOOL_BINARY, {"bench", "1", "--search", "strong", "--net", constant}, "");
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_TRUE(std::regex_match(lines(result.output).front(), std::regex("1 bestmove [a-h][1-8][a-h][1-8] score -250 depth 1 nodes \\d+")))
        << result.output;
    // The designed search never reads it: its bench is the same with it as without.
    const auto designed = [](const std::vector<std::string>& args) {
        // The last line is left out of the comparison. The output must have at least one line,
        // since the range ends one before its end.
        const auto output = lines(runProcess(QEV_TOOL_BINARY, args, "").output);
        return std::vector<std::string>(output.begin(), output.end() - 1);
    };
    EXPECT_EQ(designed({"bench", "3", "--net", constant}), designed({"bench", "3"}));

    for (const char* command : {"search", "bench"}) {
        SCOPED_TRACE(command);
        // A missing file stops the command before it prints any result, and the message gives the
        // path and the system's reason.
        result = runProcess(QEV_TOOL_BINARY, {command, "1", "--net", directory.file("missing.nnue")}, "");
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, "qev-tool: network file " + directory.file("missing.nnue") + ": No such file or directory\n");
    }
}

// Equal seeds must give equal bytes and another seed different ones. The file with three buckets
// is written without a seed, since only its shape is looked at.
TEST(NetworkTool, RandomNetworkIsSeededAndOfTheBuildsShape) {
    testing::TempDirectory directory;
    // Writes one network and returns its bytes, so the calls can be compared directly.
    const auto write = [&](const std::string& name, const std::vector<std::string>& options) {
        std::vector<std::string> args = {"random-network", directory.file(name)};
        args.insert(args.end(), options.begin(), options.end());
        const auto result = runProcess(QEV_TOOL_BINARY, args, "");
        EXPECT_EQ(result.exitStatus, 0) << result.errors;
        return testing::readFile(directory.file(name));
    };
    const std::string first = write("a.nnue", {"--seed", "7"});
    EXPECT_EQ(write("b.nnue", {"--seed", "7"}), first);
    EXPECT_NE(write("c.nnue", {"--seed", "8"}), first);
    write("d.nnue", {"--buckets", "3"});
    NetworkWeights weights;
    std::string error;
    // The same weights object is filled from both files in turn, so the second read must replace
    // the bucket count of the first.
    ASSERT_TRUE(readNetworkFile(directory.file("a.nnue"), weights, error)) << error;
    EXPECT_EQ(weights.hidden, NetworkHidden);
    // Eight is the number of buckets when no option asks for another.
    EXPECT_EQ(weights.buckets, 8);
    ASSERT_TRUE(readNetworkFile(directory.file("d.nnue"), weights, error)) << error;
    EXPECT_EQ(weights.buckets, 3);
    // Reading the weights is not enough: the engine's own loader must also take a network with
    // fewer buckets.
    EXPECT_NE(loadNetwork(directory.file("d.nnue"), error), nullptr) << error;
}

}  // namespace
}  // namespace qev
