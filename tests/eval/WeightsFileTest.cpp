/*
 * Checks the plain text format of the tunable weights, one name and integer per line, in memory
 * and then on disk. A changed set is written and must come back equal, while faulty texts and
 * unusable paths must return false with a message and leave the target's weights alone.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "eval/WeightsFile.h"
#include "support/Process.h"

namespace qev {
namespace {

EvaluationParameters someWeights() {
    EvaluationParameters weights;
    // Every weight moves by 3, down at even indexes and up at odd ones, so a reader that left the
    // defaults in place would be noticed. doubledPawn has index 0 and goes from -10 to -13.
    for (std::uint32_t t = 0; t < TunableCount; ++t) weights.setTunableWeight(t, weights.tunableWeight(t) + (t % 2 ? 3.0 : -3.0));
    return weights;
}

bool sameTunables(const EvaluationParameters& a, const EvaluationParameters& b) {
    for (std::uint32_t t = 0; t < TunableCount; ++t)
        if (a.tunableWeight(t) != b.tunableWeight(t)) return false;
    return true;
}

TEST(WeightsFile, NamesEveryWeightOnALineAndReadsBackTheSameSet) {
    const EvaluationParameters written = someWeights();
    const std::string text = weightsText(written);
    EXPECT_EQ(text.substr(0, text.find('\n')), "doubledPawn -13");
    EvaluationParameters read;
    std::string error;
    ASSERT_TRUE(readWeightsText(text, read, error)) << error;
    EXPECT_TRUE(sameTunables(read, written));
    // The value of a pawn is not among the weights changed above and keeps its default.
    EXPECT_EQ(read.pawnValue, 100);
}

struct FaultCase {
    const char* change;   // replaces the line of doubledPawn
    const char* message;  // part of the error
};

constexpr FaultCase Faults[] = {
    {"doubledPawns -10", "line 1: unknown weight \"doubledPawns\""},
    {"doubledPawn 1", "line 1: doubledPawn 1 is outside its range -100..0"},
    {"doubledPawn -101", "outside its range"},
    {"doubledPawn -1.5", "is not an integer"},
    {"doubledPawn", "is not an integer"},
    {"backwardPawn -8", "line 2: backwardPawn is given twice"},
    {"", "no value for doubledPawn"},
};

TEST(WeightsFile, RefusesAFaultyTextAndKeepsTheWeights) {
    const std::string good = weightsText(EvaluationParameters());
    const std::string rest = good.substr(good.find('\n') + 1);
    for (const FaultCase& fault : Faults) {
        SCOPED_TRACE(fault.change);
        // The target starts from the changed set while the text holds defaults, so even a partly
        // applied text would show.
        EvaluationParameters weights = someWeights();
        std::string error;
        EXPECT_FALSE(readWeightsText(std::string(fault.change) + "\n" + rest, weights, error));
        EXPECT_NE(error.find(fault.message), std::string::npos) << error;
        EXPECT_TRUE(sameTunables(weights, someWeights()));
    }
}

TEST(WeightsFile, ReadsBlankLinesAndWindowsLineEnds) {
    std::string text = "\r\n\n";
    // Every line end becomes two spaces, a carriage return and a newline, so trailing blanks are
    // covered as well.
    for (const char c : weightsText(someWeights())) text += c == '\n' ? std::string("  \r\n") : std::string(1, c);
    EvaluationParameters read;
    std::string error;
    ASSERT_TRUE(readWeightsText(text, read, error)) << error;
    EXPECT_TRUE(sameTunables(read, someWeights()));
}

// The set read first also serves as the target of the failing reads, and the last check shows that
// none of them altered it.
TEST(WeightsFile, WritesAFileAndRefusesOneThatIsMissing) {
    testing::TempDirectory directory;
    std::string error;
    ASSERT_TRUE(writeWeightsFile(directory.file("w.txt"), someWeights(), error)) << error;
    EvaluationParameters read;
    ASSERT_TRUE(readWeightsFile(directory.file("w.txt"), read, error)) << error;
    EXPECT_TRUE(sameTunables(read, someWeights()));

    EXPECT_FALSE(readWeightsFile(directory.file("none.txt"), read, error));
    EXPECT_NE(error.find("cannot read the weights file \"" + directory.file("none.txt") + "\""), std::string::npos);
    EXPECT_FALSE(readWeightsFile(directory.path(), read, error));  // a directory
    EXPECT_FALSE(writeWeightsFile(directory.file("no/such/w.txt"), read, error));
    EXPECT_TRUE(sameTunables(read, someWeights()));
}

}  // namespace
}  // namespace qev
