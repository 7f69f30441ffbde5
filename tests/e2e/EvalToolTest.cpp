#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace qev {
namespace {

struct ToolRun {
    int status;
    std::string output;
};

ToolRun runTool(const std::string& arguments) {
    const std::string command = std::string(QEV_TOOL_BINARY) + " " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (pipe == nullptr) return {-1, ""};
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(EvalTool, PrintsTheSideToMovesScore) {
    struct Case { const char* arguments; const char* output; };
    const Case cases[] = {
        {"eval", "0\n"},
        {"eval 'k7/8/8/8/4K3/8/8/8 w - - 0 1'", "60\n"},
        {"eval 'k7/8/8/8/4K3/8/8/8 b - - 0 1'", "-60\n"},
        // Knight g1 near two Black pawns: the closeness weight doubles from 20 plies on.
        {"eval 'k7/8/8/8/8/4p2p/8/4K1N1 w - - 0 1' --history 19", "-282\n"},
        {"eval --history 20 'k7/8/8/8/8/4p2p/8/4K1N1 w - - 0 1'", "-280\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, c.output);
    }
}

TEST(EvalTool, RejectsBadArguments) {
    const char* cases[] = {
        "eval --history 641", "eval --history -1", "eval --history", "eval --history x",
        "eval 'not a fen'",   "eval '4k3/8/8/8/8/8/8/4K3 w - -' extra",
    };
    for (const char* arguments : cases) {
        SCOPED_TRACE(arguments);
        const ToolRun run = runTool(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output, "");
    }
}

}  // namespace
}  // namespace qev
