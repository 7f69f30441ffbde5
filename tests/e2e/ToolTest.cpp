#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "support/Process.h"

namespace qev {
namespace {

using testing::runProcess;

TEST(Tool, MovesPerftDivide) {
    auto result = runProcess(QEV_TOOL_BINARY, {"moves"}, "");
    EXPECT_EQ(result.output,
              "b1a3 b1c3 g1f3 g1h3 a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4\n");
    result = runProcess(QEV_TOOL_BINARY, {"perft", "3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"}, "");
    EXPECT_EQ(result.output, "2812\n");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_NE(result.errors.find("nodes/s"), std::string::npos);
    result = runProcess(QEV_TOOL_BINARY, {"divide", "2", "4k3/8/8/8/8/8/8/R3K3 w Q -"}, "");
    EXPECT_EQ(result.output.rfind("a1a2 ", 0), 0u);
    EXPECT_NE(result.output.find("\ne1c1 "), std::string::npos);
    EXPECT_NE(result.output.find("\ntotal "), std::string::npos);
    EXPECT_EQ(runProcess(QEV_TOOL_BINARY, {"moves", "7k/8/8/8/8/8/8/K7 b - -"}, "").output, "h8g8 h8g7 h8h7\n");
}

TEST(Tool, BadInputExitsWithStatusTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"nonsense"},
        {"perft"},
        {"perft", "x"},
        {"perft", "-1"},
        {"perft", "2", "not a fen"},
        {"moves", "8/8/8/8/8/8/8/8 w - -"},
        {"divide", "1", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "extra"},
    };
    for (const auto& args : cases) {
        const auto result = runProcess(QEV_TOOL_BINARY, args, "");
        EXPECT_EQ(result.exitStatus, 2) << (args.empty() ? "" : args[0]);
        EXPECT_TRUE(result.output.empty());
        EXPECT_FALSE(result.errors.empty());
    }
}

TEST(Tool, ScoreNamesAFileItCannotScore) {
    testing::TempDirectory directory;
    const auto write = [&](const char* name, const char* text) {
        std::FILE* file = std::fopen(directory.file(name).c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs(text, file);
        std::fclose(file);
    };
    write("empty.pgn", "");
    write("notes.txt", "no games here\n");
    std::filesystem::create_directory(directory.file("folder"));
    const struct {
        const char* file;
        const char* error;  // empty: scored
    } cases[] = {
        {"folder", "cannot read \"folder\": Is a directory"},
        {"missing.pgn", "cannot read \"missing.pgn\": No such file or directory"},
        {"notes.txt", "\"notes.txt\" holds no game"},
        {"empty.pgn", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto result = runProcess(QEV_TOOL_BINARY, {"score", c.file}, "", directory.path());
        if (*c.error != '\0') {
            EXPECT_EQ(result.exitStatus, 2);
            EXPECT_EQ(result.errors, std::string("qev-tool: ") + c.error + "\n");
            EXPECT_TRUE(result.output.empty());
        } else {
            EXPECT_EQ(result.exitStatus, 0);
            EXPECT_NE(result.output.find("note: \"empty.pgn\" is empty\n"), std::string::npos) << result.output;
        }
    }
}

}  // namespace
}  // namespace qev
