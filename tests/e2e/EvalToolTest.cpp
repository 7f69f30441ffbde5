/*
 * Runs the tool's eval command as a separate process and pins its exact output, exit status and
 * use of standard error. One test holds accepted arguments and the other refused ones, both as
 * tables of argument lists.
 */
#include <gtest/gtest.h>

#include "support/Process.h"

namespace qev {
namespace {

using testing::runProcess;

TEST(EvalTool, PrintsTheSideToMovesScore) {
    // Knight g1 near two Black pawns: the closeness weight doubles from 20 plies on.
    const std::string knightFen = "k7/8/8/8/8/4p2p/8/4K1N1 w - - 0 1";
    struct Case { std::vector<std::string> args; const char* output; };
    // The second and third rows differ in the side to move alone, so 60 turns into -60. The
    // history rows stand on both sides of the step, 19 giving -282 and 20 giving -280; 640 is the
    // largest value taken, as 641 is refused below.
    const Case cases[] = {
        {{"eval"}, "0\n"},
        {{"eval", "k7/8/8/8/4K3/8/8/8 w - - 0 1"}, "60\n"},
        {{"eval", "k7/8/8/8/4K3/8/8/8 b - - 0 1"}, "-60\n"},
        {{"eval", knightFen, "--history", "19"}, "-282\n"},
        {{"eval", "--history", "20", knightFen}, "-280\n"},
        {{"eval", knightFen, "--history", "640"}, "-280\n"},
    };
    for (const auto& c : cases) {
        const auto result = runProcess(QEV_TOOL_BINARY, c.args, "");
        EXPECT_EQ(result.exitStatus, 0) << c.args.back();
        EXPECT_EQ(result.output, c.output) << c.args.back();
    }
}

TEST(EvalTool, BadInputExitsWithStatusTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"eval", "--history", "641"},
        {"eval", "--history", "-1"},
        {"eval", "--history"},
        {"eval", "--history", "x"},
        {"eval", "not a fen"},
        {"eval", "4k3/8/8/8/8/8/8/4K3 w - -", "extra"},
        {"evalspeed", "0"},
    };
    for (const auto& args : cases) {
        const auto result = runProcess(QEV_TOOL_BINARY, args, "");
        EXPECT_EQ(result.exitStatus, 2) << args.back();
        EXPECT_TRUE(result.output.empty());
        EXPECT_FALSE(result.errors.empty());
    }
}

}  // namespace
}  // namespace qev
