/*
 * Drives the members file and the average file with a population of 50 weight sets of 35 tunable
 * weights each. A population is built in memory, written or laid out by hand as text, then read
 * back and compared weight by weight. The file tests open files by bare name, so they depend on
 * the fixture having made a fresh directory the current one; directory_.file gives the path where
 * the standard library is called directly. The statistics test needs no file, and its
 * half-and-half case comes back as printed text in the average file tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tuning/Population.h"
#include "tuning/ToolFiles.h"
#include "support/Texts.h"
#include "support/WorkingDirectory.h"
#include "tuning/WeightBounds.h"

namespace qev {
namespace {

using testing::highest;
using testing::lowest;

// Every member different from every other, all values inside their ranges.
std::unique_ptr<Population> variedPopulation() {
    // The values depend on m and t alone, so two calls give equal populations; the missing-file
    // test uses a second call as its copy of the old state.
    auto members = std::make_unique<Population>();
    for (int m = 0; m < PopulationSize; ++m)
        for (std::uint32_t t = 0; t < TunableCount; ++t) {
            // Counts both ends. Weight 2 runs from 0 to 200, so its span is 201 and member 1 gets
            // 0 + (7 + 26) % 201 = 33.
            const int span = highest(t) - lowest(t) + 1;
            (*members)[m].setTunableWeight(t, lowest(t) + static_cast<int>((m * 7 + t * 13) % span));
        }
    return members;
}

// Looks at the tunable weights alone. A mismatch doesn't end the loop, so one run lists each
// differing weight with its index.
void expectSameTunables(const EvaluationParameters& actual, const EvaluationParameters& expected) {
    for (std::uint32_t t = 0; t < TunableCount; ++t) EXPECT_EQ(actual.tunableWeight(t), expected.tunableWeight(t)) << "t=" << t;
}

using testing::lines;

// The temporary stream closes at the end of the statement, so the text is on disk before a reader
// opens the file. Binary mode keeps the line ends as given.
void writeText(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

// Members file text with `value` on every weight line of `memberCount` members.
std::string uniformMembers(const std::string& header, int memberCount, int value) {
    // An empty header still leaves two line ends in front, and the last member still ends with a
    // blank line.
    std::string text = header + "\n\n";
    for (int m = 0; m < memberCount; ++m) {
        for (std::uint32_t t = 0; t < TunableCount; ++t) text += std::to_string(value) + "\n";
        text += "\n";
    }
    return text;
}

using MembersFile = testing::InFreshDirectory;

TEST_F(MembersFile, RoundTripKeepsEverySetAndTheHeader) {
    const auto written = variedPopulation();
    writeMembers(17, *written);

    const std::string text = read(MembersFileName);
    const auto fileLines = lines(text);
    ASSERT_EQ(fileLines.size(), 1802u);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(fileLines[0], "17");
    EXPECT_EQ(fileLines[1], "");
    EXPECT_EQ(fileLines[37], "");
    EXPECT_EQ(fileLines[1801], "");
    EXPECT_FALSE(exists(MembersTemporaryFileName));

    auto readBack = std::make_unique<Population>();
    EXPECT_EQ(readMembers(*readBack), 17);
    for (int m = 0; m < PopulationSize; ++m) {
        SCOPED_TRACE(m);
        expectSameTunables((*readBack)[m], (*written)[m]);
        // queenValue isn't a tunable weight and has no line in the file, so reading must leave it
        // as the fresh population had it.
        EXPECT_EQ((*readBack)[m].queenValue, 1200);
    }
}

TEST_F(MembersFile, LinesConvertByLeadingNumberAndClampToRange) {
    struct Case {
        std::uint32_t t;
        const char* line;
        int expected;
    };
    // Weights not named here get 0. Each line has to use up exactly one weight: if the line of
    // blanks were skipped, the later values would move up by one and the file would end one value
    // short.
    const Case cases[] = {
        {2, "250", 200},                            // above passedPawnPerRank's range
        {0, "99999999999999999999999999", 0},       // would overflow any integer
        {1, "-99999999999999999999999999", -100},
        {3, "garbage", 0},                          // no digits
        {4, "  \t42 and more", 42},
        {12, "-7abc", -7},
        {6, "+55\r", 55},                           // a Windows line end
        {7, "   ", 0},                              // blanks only: a line, not an empty one
    };
    std::string member0[TunableCount];
    for (auto& line : member0) line = "0";
    for (const Case& c : cases) member0[c.t] = c.line;

    // The header converts like a weight line, with blanks and a sign before the 3 and letters
    // after it.
    std::string text = "  +3xyz\n\n";
    for (const auto& line : member0) text += line + "\n";
    text += "\n";
    // The empty header puts two line ends in front, and two more close the text. Starting at 2 and
    // taking size - 4 characters drops all four, so the file stops right after the last -30.
    const std::string rest = uniformMembers("", 49, -30);
    text += rest.substr(2, rest.size() - 4);  // no header, and no newline after the last value
    writeText(MembersFileName, text);

    auto members = std::make_unique<Population>();
    EXPECT_EQ(readMembers(*members), 3);
    for (const Case& c : cases) EXPECT_EQ((*members)[0].tunableWeight(c.t), c.expected) << c.line;
    EXPECT_EQ((*members)[49].tunableWeight(34), -30);  // the unterminated last line counts
    EXPECT_EQ((*members)[49].tunableWeight(2), 0);     // -30 clamped into 0..200
}

TEST_F(MembersFile, FortyNineMembersGiveMinusOneAndKeepTheRest) {
    // The header says 5, but an incomplete file gives -1 instead. The 49 complete members are
    // stored all the same, so a caller that gets -1 may hold a mixture of new and old sets.
    writeText(MembersFileName, uniformMembers("5", 49, -40));
    auto members = variedPopulation();
    // A copy, since readMembers works on this same population and a reference would compare the
    // last member with itself.
    const EvaluationParameters lastBefore = (*members)[49];

    EXPECT_EQ(readMembers(*members), -1);
    EXPECT_EQ((*members)[0].tunableWeight(0), -40);
    EXPECT_EQ((*members)[48].tunableWeight(34), -40);
    expectSameTunables((*members)[49], lastBefore);
}

TEST_F(MembersFile, BlankLinesAnywhereAndLinesAfterTheLastMemberAreIgnored) {
    const auto expected = variedPopulation();
    std::string text = "\n\n\n7\n\n\n";
    // Extra blank lines come after every third weight and not at the ends of members: member 0
    // ends at t = 34 with a single line end, as 34 % 3 is 1. Members can thus be told apart only
    // by counting 35 values.
    for (int m = 0; m < PopulationSize; ++m)
        for (std::uint32_t t = 0; t < TunableCount; ++t)
            text += std::to_string((*expected)[m].tunableWeight(t)) + ((m + t) % 3 == 0 ? "\n\n\n" : "\n");
    text += "-100\n-100\n";
    writeText(MembersFileName, text);

    auto members = std::make_unique<Population>();
    EXPECT_EQ(readMembers(*members), 7);
    for (int m = 0; m < PopulationSize; ++m) expectSameTunables((*members)[m], (*expected)[m]);
}

TEST_F(MembersFile, MissingFileGivesMinusOneAndChangesNothing) {
    auto members = variedPopulation();
    EXPECT_EQ(readMembers(*members), -1);
    const auto untouched = variedPopulation();
    for (int m = 0; m < PopulationSize; ++m) expectSameTunables((*members)[m], (*untouched)[m]);
}

TEST_F(MembersFile, FailedWriteLeavesThePreviousFileWhole) {
    writeMembers(3, *variedPopulation());
    const std::string before = read(MembersFileName);
    // A directory in the temporary file's place makes every write attempt fail.
    std::filesystem::create_directory(directory_.file(MembersTemporaryFileName));

    // The 9 differs from the 3 already in the file, so even a changed header alone would show in
    // the comparison below.
    EXPECT_THROW(writeMembers(9, Population()), FileWriteError);
    EXPECT_EQ(read(MembersFileName), before);
}

TEST(PopulationStatistics, MeanAndSampleDeviation) {
    struct Case {
        const char* name;
        int zeros;  // members holding 0 at t = 0; the rest hold -100
        double mean;
        double deviation;
    };
    // The sample deviation divides by 49, not 50. Half and half: each value lies 50 from the mean,
    // giving 50 * 2500 / 49. One outlier: 49 * 4 + 98 * 98 = 9800, and 9800 / 49 = 200.
    const Case cases[] = {
        {"all equal", 50, 0.0, 0.0},
        {"half and half", 25, -50.0, std::sqrt(50 * 2500.0 / 49)},
        {"one outlier", 49, -2.0, std::sqrt(200.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Population members;
        for (int m = 0; m < PopulationSize; ++m) members[m].setTunableWeight(0, m < c.zeros ? 0 : -100);
        EXPECT_DOUBLE_EQ(populationMean(members, 0), c.mean);
        EXPECT_NEAR(populationDeviation(members, 0), c.deviation, 1e-12);
        // Weight 34 was not set, so all members hold its default of -50 and the deviation must be
        // exactly 0, with no rounding residue.
        EXPECT_DOUBLE_EQ(populationMean(members, 34), -50.0);
        EXPECT_EQ(populationDeviation(members, 34), 0.0);
    }
}

using AverageFile = testing::InFreshDirectory;

TEST_F(AverageFile, EachCallAppendsOneBlockInGeneralFormat) {
    writeAverageAndDeviation(Population());
    Population spread;
    for (int m = 0; m < PopulationSize; ++m) spread[m].setTunableWeight(0, m < 25 ? 0 : -100);
    // 47 members at 40 and 3 at 41 sum to 2003, hence the mean. The squared distances sum to 2.82,
    // and the root of 2.82 / 49 prints as 0.239898.
    for (int m = 0; m < 3; ++m) spread[m].setTunableWeight(2, 41);  // mean 40.06
    writeAverageAndDeviation(spread);

    const auto fileLines = lines(read(AverageFileName));
    // A block takes 39 lines: 35 weights, a blank, the total and two blanks. The second block
    // starts at 39 and has its total at 39 + 36 = 75.
    ASSERT_EQ(fileLines.size(), 78u);
    EXPECT_EQ(fileLines[0], "1: default=-10, av=-10, sd=0");
    EXPECT_EQ(fileLines[2], "3: default=40, av=40, sd=0");
    EXPECT_EQ(fileLines[34], "35: default=-50, av=-50, sd=0");
    EXPECT_EQ(fileLines[35], "");
    EXPECT_EQ(fileLines[36], "TOTAL DESVIATION=0");
    EXPECT_EQ(fileLines[37], "");
    EXPECT_EQ(fileLines[38], "");
    EXPECT_EQ(fileLines[39], "1: default=-10, av=-50, sd=50.5076");
    EXPECT_EQ(fileLines[41], "3: default=40, av=40.06, sd=0.239898");
    // The total is the sum of the deviations: 50.5076 + 0.239898, printed with six significant
    // digits.
    EXPECT_EQ(fileLines[75], "TOTAL DESVIATION=50.7475");
}

TEST_F(AverageFile, APartialLastBlockIsCutBeforeTheNextAndOtherTextStays) {
    writeAverageAndDeviation(Population());
    const std::string whole = read(AverageFileName);
    // A tail that could be the start of a block counts as a write cut short and is dropped. The
    // last tail opens with a note, so it stays whole, even its line that looks like a block's.
    const struct {
        const char* name;
        std::string tail;  // after one whole block
        std::string kept;  // of the tail, before the next block
    } cases[] = {
        {"lines of a block", "1: default=-10, av=-10, sd=0\n2: default=-5", ""},
        {"a block up to its blank line", whole.substr(0, whole.find("\nTOTAL")) + "\n", ""},
        {"text of another kind", "a note of the user\n1: default=-10, av=1, sd=0\n",
         "a note of the user\n1: default=-10, av=1, sd=0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        { std::ofstream(directory_.file(AverageFileName), std::ios::binary) << whole << c.tail; }
        // Opening the stream emptied the file, so no case sees the text of the one before, and its
        // closing brace put the new text on disk in time for this call.
        writeAverageAndDeviation(Population());
        EXPECT_EQ(read(AverageFileName), whole + c.kept + whole);
    }
}

TEST_F(AverageFile, WritabilityIsCheckedWithoutLeavingAFile) {
    EXPECT_NO_THROW(checkWritable(AverageFileName));
    EXPECT_FALSE(std::filesystem::exists(directory_.file(AverageFileName)));
    std::filesystem::create_directory(directory_.file(AverageFileName));
    // Caught by hand because the message is compared too; it ends with the system's text for the
    // error.
    try {
        checkWritable(AverageFileName);
        ADD_FAILURE() << "a directory passed the check";
    } catch (const FileWriteError& error) {
        EXPECT_EQ(std::string(error.what()), std::string("cannot write ") + AverageFileName + ": Is a directory");
    }
    EXPECT_THROW(writeAverageAndDeviation(Population()), FileWriteError);
}

}  // namespace
}  // namespace qev
