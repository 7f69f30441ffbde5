#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/Process.h"

namespace qev {
namespace {

using testing::runProcess;

const std::string IdentityScript = std::string(QEV_SOURCE_DIR) + "/tools/identity.sh";
const std::string GoldenFile = std::string(QEV_SOURCE_DIR) + "/tests/golden/identity.txt";

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) result.push_back(line);
    return result;
}

// The golden lines from the section's "## NAME" header up to the next header.
std::vector<std::string> goldenSection(const std::string& name) {
    std::vector<std::string> section;
    bool inside = false;
    for (const auto& line : lines(testing::readFile(GoldenFile))) {
        if (line.rfind("## ", 0) == 0) inside = line == "## " + name;
        if (inside) section.push_back(line);
    }
    return section;
}

// One test per section, so ctest runs them side by side. The golden file was taken from the build
// before any speed work; every output it holds must stay exactly as it was.
class Identity : public ::testing::TestWithParam<const char*> {};

TEST_P(Identity, OutputMatchesTheGoldenFile) {
    const auto expected = goldenSection(GetParam());
    ASSERT_GT(expected.size(), 1u) << "no section " << GetParam() << " in " << GoldenFile;
    const auto result = runProcess("/bin/bash", {IdentityScript, QEV_TOOL_BINARY, GetParam()}, "");
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    const auto actual = lines(result.output);
    // The command line above a difference names the position; report the first difference only.
    std::string command;
    for (std::size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
        if (expected[i].rfind("$ ", 0) == 0) command = expected[i];
        ASSERT_EQ(actual[i], expected[i]) << "line " << i + 1 << " of the section, after: " << command;
    }
    EXPECT_EQ(actual.size(), expected.size());
}

INSTANTIATE_TEST_SUITE_P(Sections, Identity, ::testing::Values("moves", "eval", "divide", "search", "bench"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace qev
