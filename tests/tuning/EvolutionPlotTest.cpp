/*
 * Follows the evolution's statistics from the weights to the picture. The Statistics fixture
 * writes three populations' averages to a file in a fresh directory and keeps both the populations
 * and the file's text; its tests read that text back with readStatistics, break it on purpose, and
 * draw the blocks with plotEvolution. The pictures are parsed with XmlReader and examined as
 * elements, so a test at the end checks that this reader refuses malformed input. The first test
 * covers the table of names and fields that labels the panels.
 */
#include <gtest/gtest.h>

#include <limits>

#include <cctype>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "support/WorkingDirectory.h"
#include "support/Xml.h"
#include "tuning/EvolutionPlot.h"
#include "tuning/Population.h"
#include "tuning/WeightBounds.h"

namespace qev {
namespace {

using testing::XmlElement;
using testing::XmlReader;

TEST(TunableWeights, NameTheFieldThatEachTuningIndexHolds) {
    EvaluationParameters weights;
    // The weights are set in a loop of their own, so a setter that overwrites another index's
    // field is caught by the checks below. The term t % 7 varies the values, which helps to expose
    // an entry that points at a neighbour's field.
    for (std::uint32_t t = 0; t < TunableCount; ++t) weights.setTunableWeight(t, testing::lowest(t) + 1 + t % 7);
    std::set<std::string> names;
    for (std::uint32_t t = 0; t < TunableCount; ++t) {
        SCOPED_TRACE(TunableWeights[t].name);
        // field is a pointer to member, so this reads the weight by its name's field and compares
        // it with the access by index.
        EXPECT_EQ(weights.*TunableWeights[t].field, weights.tunableWeight(t));
        names.insert(TunableWeights[t].name);
    }
    // The set drops duplicates, so the sizes agree only when no two weights share a name.
    EXPECT_EQ(names.size(), static_cast<std::size_t>(TunableCount));
    // The two ends pin the order of the table, which agreement between field and index alone would
    // not do.
    EXPECT_STREQ(TunableWeights[0].name, "doubledPawn");
    EXPECT_STREQ(TunableWeights[TunableCount - 1].name, "kingAttacker");
}

// Three generations' blocks, as the evolution writes them.
class Statistics : public testing::InFreshDirectory {
protected:
    // The base class must go first: it changes the working directory, and the statistics file is
    // then written and read there.
    void SetUp() override {
        InFreshDirectory::SetUp();
        for (int block = 0; block < 3; ++block) {
            Population members;
            // Adds 0 to 59 to the lowest value of a weight. Member 2, weight 1 in block 1 gets 2 *
            // 4 + 11 = 19 above it. Members differ so that there is a deviation, and blocks differ
            // so that one read in place of another is noticed.
            for (int m = 0; m < PopulationSize; ++m)
                for (std::uint32_t t = 0; t < TunableCount; ++t)
                    members[m].setTunableWeight(t, testing::lowest(t) + (m * (t + 3) + block * 11) % 60);
            // Kept so that a test can work out the expected means and deviations from the members
            // themselves.
            populations.push_back(members);
            writeAverageAndDeviation(members);
        }
        text = read(AverageFileName);
    }

    std::vector<Population> populations;
    std::string text;
};

// Six significant digits, so 1/3 becomes "0.333333". Numbers read from the file have lost their
// further digits, and comparing texts of this form leaves that loss out.
std::string formatted(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

TEST_F(Statistics, ReadsTheBlocksTheEvolutionWrites) {
    std::vector<std::string> warnings;
    const std::vector<StatisticsBlock> blocks = readStatistics(text, warnings);
    EXPECT_TRUE(warnings.empty());
    ASSERT_EQ(blocks.size(), 3u);
    const EvaluationParameters defaults;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        double total = 0;
        for (std::uint32_t t = 0; t < TunableCount; ++t) {
            SCOPED_TRACE(t);
            EXPECT_EQ(blocks[b].defaults[t], defaults.tunableWeight(t));
            EXPECT_EQ(formatted(blocks[b].means[t]), formatted(populationMean(populations[b], t)));
            EXPECT_EQ(formatted(blocks[b].deviations[t]), formatted(populationDeviation(populations[b], t)));
            // Summed from the full deviations, not from the rounded ones in the file; only the sum
            // is rounded for the comparison.
            total += populationDeviation(populations[b], t);
        }
        EXPECT_EQ(formatted(blocks[b].totalDeviation), formatted(total));
    }
}

TEST_F(Statistics, ABrokenBlockIsLeftOutWithAWarningAndTheRestIsRead) {
    // Finds the first block's total and then the three newlines that close the block, and counts
    // them in, so that text.substr(blockSize) starts at the second block.
    const std::size_t blockSize = text.find("\n\n\n", text.find("TOTAL")) + 3;
    const std::string first = text.substr(0, blockSize);
    const std::string firstLines = first.substr(0, first.find("11: default="));  // ten lines of a block
    const struct {
        const char* name;
        std::string text;
        std::size_t blocks;
        std::string warning;  // its start; empty: none
    } cases[] = {
        {"a block cut off at the end", text + firstLines + "11: default=-8, av=-7", 3, ""},
        {"a killed run's lines before the next run's blocks", first + firstLines + text.substr(blockSize), 3,
         "line 50 is not the statistics file's: \"1: default="},
        {"a block that starts with weight 2", "2: default=-10, av=-12.5, sd=3\n" + text, 3, "line 1 "},
        {"a bad number", "1: default=-10, av=x, sd=3\n" + text, 3, "line 1 "},
        {"fields out of order", text + "1: default=-10, sd=3, av=2\n", 3, "line 118 "},
        {"a total without its block", text + "TOTAL DESVIATION=3\n", 3, "line 118 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> warnings;
        EXPECT_EQ(readStatistics(c.text, warnings).size(), c.blocks);
        if (c.warning.empty()) {
            EXPECT_TRUE(warnings.empty());
        } else {
            // One warning per broken place; ASSERT also guards the access to warnings[0].
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0].substr(0, c.warning.size()), c.warning) << warnings[0];
        }
    }
}

// The numbers of a point's tooltip, "generation k: mean M, deviation S, default D".
std::vector<std::string> tooltipNumbers(const std::string& tooltip) {
    std::vector<std::string> numbers;
    // Looks at the words that follow a blank, so the leading "generation" is passed over. In
    // "generation 0: mean -7.5, deviation 3, default -8" the first blank is at 10 and the colon at
    // 12, which gives "0"; the result is "0", "-7.5", "3", "-8".
    for (std::size_t at = tooltip.find(' '); at != std::string::npos; at = tooltip.find(' ', at + 1)) {
        const std::size_t end = tooltip.find_first_of(",: ", at + 1);
        const std::string word = tooltip.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        // isdigit is undefined for negative values, which a plain char may hold, hence the cast.
        if (!word.empty() && (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-')) numbers.push_back(word);
    }
    return numbers;
}

TEST_F(Statistics, PictureHasAPanelPerWeightAndOneForTheTotalWithTheFilesValues) {
    std::vector<std::string> warnings;
    const std::vector<StatisticsBlock> blocks = readStatistics(text, warnings);
    std::string error;
    // The title holds '&' and '<' on purpose: unless they are escaped, the strict reader refuses
    // the picture.
    const std::string svg = plotEvolution(blocks, "average & deviation <test>");
    const auto root = XmlReader::parse(svg, error);
    ASSERT_TRUE(root) << error;
    EXPECT_EQ(root->name, "svg");
    EXPECT_EQ(root->attribute("xmlns"), "http://www.w3.org/2000/svg");
    EXPECT_NE(root->all("text")[0]->text.find("average & deviation <test>"), std::string::npos);

    std::vector<const XmlElement*> panels;
    for (const XmlElement* group : root->all("g"))
        if (group->attribute("class") == "panel") panels.push_back(group);
    // One panel per tunable weight, in index order, and the total's at the end.
    ASSERT_EQ(panels.size(), 36u);
    for (std::size_t p = 0; p < panels.size(); ++p) {
        const bool total = p == TunableCount;
        // TunableWeights has no entry for the total, so p may index it only in the other panels.
        const std::string name = total ? "total deviation" : TunableWeights[p].name;
        SCOPED_TRACE(name);
        const XmlElement& panel = *panels[p];
        ASSERT_FALSE(panel.all("title").empty());
        EXPECT_EQ(panel.all("title")[0]->text, name);
        // Sets, so a count of 1 means that at least one such element is there, however often it
        // occurs.
        std::set<std::string> classes, labels;
        for (const char* kind : {"polyline", "polygon", "text"})
            for (const XmlElement* element : panel.all(kind)) {
                classes.insert(element->attribute("class"));
                labels.insert(element->text);
            }
        EXPECT_EQ(classes.count("mean"), 1u);
        // The total is a single sum per block: it has no deviation to draw as a band and no
        // default to compare with.
        EXPECT_EQ(classes.count("band"), total ? 0u : 1u);
        EXPECT_EQ(classes.count("default"), total ? 0u : 1u);
        EXPECT_EQ(labels.count("generation"), 1u);  // both axes are labelled
        EXPECT_EQ(labels.count(total ? "sum of deviations" : "weight"), 1u);
        for (const XmlElement* line : panel.all("polyline")) {
            if (line->attribute("class") == "default") {
                EXPECT_FALSE(line->attribute("stroke-dasharray").empty());
            }
        }

        // One point per block, whose tooltip holds the file's values; higher values stand higher.
        const std::vector<const XmlElement*> points = panel.all("circle");
        ASSERT_EQ(points.size(), blocks.size());
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            const std::vector<std::string> numbers = tooltipNumbers(points[b]->all("title")[0]->text);
            if (total) {
                // The total's tooltip holds only the generation and the sum; comparing whole
                // vectors also refuses extra numbers.
                EXPECT_EQ(numbers, (std::vector<std::string>{std::to_string(b), formatted(blocks[b].totalDeviation)}));
            } else {
                EXPECT_EQ(numbers, (std::vector<std::string>{std::to_string(b), formatted(blocks[b].means[p]),
                                                             formatted(blocks[b].deviations[p]),
                                                             std::to_string(blocks[b].defaults[p])}));
            }
            // SVG's y axis points down, so a greater value needs a smaller cy. Values within 1e-6
            // of each other are left out, as they may be drawn at the same height.
            for (std::size_t other = 0; other < blocks.size(); ++other) {
                const double value = total ? blocks[b].totalDeviation : blocks[b].means[p];
                const double otherValue = total ? blocks[other].totalDeviation : blocks[other].means[p];
                if (value > otherValue + 1e-6) {
                    EXPECT_LT(std::stod(points[b]->attribute("cy")), std::stod(points[other]->attribute("cy")));
                }
                // Blocks run from left to right; b < other tests a pair once.
                if (b < other) {
                    EXPECT_LT(std::stod(points[b]->attribute("cx")), std::stod(points[other]->attribute("cx")));
                }
            }
        }
    }

    // One block, and all members alike: still a picture, with no number that is not one.
    std::vector<StatisticsBlock> flat(1);
    const std::string single = plotEvolution(flat, "flat");
    ASSERT_TRUE(XmlReader::parse(single, error)) << error;
    // A single generation and equal values leave both axes without extent, and a scale that
    // divided by it would put such words into the coordinates.
    EXPECT_EQ(single.find("nan"), std::string::npos);
    EXPECT_EQ(single.find("inf"), std::string::npos);
}

TEST_F(Statistics, StrengthCurveIsOneMorePanelWithItsIntervalAsABand) {
    std::vector<std::string> warnings;
    const std::vector<StatisticsBlock> blocks = readStatistics(text, warnings);
    std::string error;
    // A point holds its generation, games, Elo and the interval's two ends, as the tooltips below
    // show. Generation 1 has an infinite Elo and upper end, which the plot must still place at a
    // finite height.
    const std::vector<CurvePoint> curve = {{0, 20, -120.5, -200, -50}, {2, 20, 35, -20, 90},
                                           {1, 20, std::numeric_limits<double>::infinity(), 100,
                                            std::numeric_limits<double>::infinity()}};
    // Handed over as generations 0, 1 and 2, so points[1] below is the infinite one.
    const std::string svg = plotEvolution(blocks, "run", {curve[0], curve[2], curve[1]});
    const auto root = XmlReader::parse(svg, error);
    ASSERT_TRUE(root) << error;
    // Three blocks make two generations, because the first block is the starting population.
    EXPECT_NE(root->all("text")[0]->text.find("run: the population's weights over 2 generations (generation 0 is the "
                                              "starting population); the last panel"),
              std::string::npos)
        << root->all("text")[0]->text;
    const XmlElement* strength = nullptr;
    int panels = 0;
    for (const XmlElement* group : root->all("g")) {
        if (group->attribute("class") != "panel") continue;
        ++panels;
        if (group->attribute("id") == "strength") strength = group;
    }
    // The 36 panels of a picture without a curve, and the strength panel.
    EXPECT_EQ(panels, 37);
    ASSERT_NE(strength, nullptr);
    EXPECT_EQ(strength->all("title")[0]->text, "Elo against the defaults");
    const std::vector<const XmlElement*> points = strength->all("circle");
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0]->all("title")[0]->text, "generation 0: -120.5 Elo, 95% interval -200 to -50, 20 games");
    EXPECT_EQ(points[2]->all("title")[0]->text, "generation 2: 35 Elo, 95% interval -20 to 90, 20 games");
    // Placed by generation; the sweep drawn at the top, above the others.
    EXPECT_LT(std::stod(points[0]->attribute("cx")), std::stod(points[1]->attribute("cx")));
    EXPECT_LT(std::stod(points[1]->attribute("cx")), std::stod(points[2]->attribute("cx")));
    // A smaller cy stands higher: from the top come generation 1 at infinity, generation 2 at 35
    // and generation 0 at -120.5.
    EXPECT_LT(std::stod(points[1]->attribute("cy")), std::stod(points[2]->attribute("cy")));
    EXPECT_LT(std::stod(points[2]->attribute("cy")), std::stod(points[0]->attribute("cy")));
    int bands = 0;
    // The comparison adds 1 for a band and 0 for another polygon.
    for (const XmlElement* polygon : strength->all("polygon")) bands += polygon->attribute("class") == "band";
    EXPECT_EQ(bands, 1);
    // Infinity is part of this curve's data, so only nan is ruled out here.
    EXPECT_EQ(svg.find("nan"), std::string::npos);
}

TEST(XmlReader, RefusesWhatIsNotWellFormed) {
    // In order: crossed end tags, an unquoted value, a bare '<' in text, an entity outside the
    // five, a second root, a repeated attribute, an unclosed element, and text without an element.
    const char* const bad[] = {
        "<a><b></a></b>", "<a x=1/>", "<a>1 < 2</a>", "<a>&nbsp;</a>", "<a/><b/>", "<a x=\"1\" x=\"2\"/>", "<a>",
        "text",
    };
    for (const char* text : bad) {
        // Declared afresh for each text, so a reason left from an earlier one cannot satisfy the
        // check.
        std::string error;
        EXPECT_FALSE(XmlReader::parse(text, error)) << text;
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    // The accepted counterpart: a declaration and a comment before the root, single quotes,
    // references in a value and in text, an empty element and a newline after the root.
    const auto good = XmlReader::parse("<?xml version=\"1.0\"?>\n<!-- c --><a k='v &amp; w'><b>x &lt; y</b><c/></a>\n", error);
    ASSERT_TRUE(good) << error;
    EXPECT_EQ(good->attribute("k"), "v & w");
    EXPECT_EQ(good->all("b")[0]->text, "x < y");
}

}  // namespace
}  // namespace qev
