#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "board/Random.h"
#include "tuning/Evolution.h"
#include "tuning/TestAndTune.h"
#include "tuning/WeightBounds.h"
#include "support/WorkingDirectory.h"

namespace qev {
namespace {

using testing::highest;
using testing::lowest;

int middle(std::uint32_t t) { return (lowest(t) + highest(t)) / 2; }

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

using EvolutionTool = testing::InFreshDirectory;

TEST_F(EvolutionTool, NoGenerationsWithoutMembersRecordsARandomPopulationOnly) {
    TestAndTune().evolve(0);

    auto members = std::make_unique<Population>();
    ASSERT_EQ(readMembers(*members), 0);
    const EvaluationParameters defaults;
    for (std::uint32_t t = 0; t < TunableCount; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ((*members)[49].tunableWeight(t), defaults.tunableWeight(t));
        // 49 uniform draws cover most of the range; a wrong range would not.
        int low = highest(t), high = lowest(t);
        for (int m = 0; m < 49; ++m) {
            low = std::min(low, (*members)[m].tunableWeight(t));
            high = std::max(high, (*members)[m].tunableWeight(t));
        }
        EXPECT_GT(high - low, (highest(t) - lowest(t)) / 2);
    }
    const std::string statistics = read(AverageFileName);
    EXPECT_EQ(occurrences(statistics, "TOTAL DESVIATION="), 1u);
    EXPECT_FALSE(exists(EvolutionFileName));

    // With a complete members file, no generations means nothing at all is written.
    const std::string membersText = read(MembersFileName);
    TestAndTune().evolve(0);
    EXPECT_EQ(read(MembersFileName), membersText);
    EXPECT_EQ(read(AverageFileName), statistics);
    EXPECT_FALSE(exists(EvolutionFileName));
}

// Members a and b after their match, judged against the two sets they held before it.
enum class Expect { Unchanged, ChildOfA, ChildOfB, ExactlyA };

TEST_F(EvolutionTool, GameCutOffByAnInterruptionIsClosedBeforeTheNextMatch) {
    const std::string header = "[Event \"QEVC Test\"]\n[Time \"10:00:00\"]\n\n";
    struct Case {
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {header + "1. e2e4 e7e5 ", header + "1. e2e4 e7e5 *\n\n"},   // cut off between moves
        {header + "1. e2e4 e7e5 2. d2d4 d7d5 3. g1f3 g8f6 4. b1c3 b8c6 \n",
         header + "1. e2e4 e7e5 2. d2d4 d7d5 3. g1f3 g8f6 4. b1c3 b8c6 \n*\n\n"},  // after a full line
        {header + "1. e2e4 e7e5 *", header + "1. e2e4 e7e5 *\n\n"},  // cut off after the marker
        {"[Event \"QEVC Test\"]\n", "[Event \"QEVC Test\"]\n*\n\n"},   // cut off in the header
        {header + "1. e2e4 *\n\n", header + "1. e2e4 *\n\n"},       // a finished match: unchanged
        {header, header + "*\n\n"},                                  // cut off before the first move
        {"", ""},
    };
    for (const Case& c : cases) {
        {
            std::FILE* file = std::fopen(EvolutionFileName, "wb");
            ASSERT_NE(file, nullptr);
            std::fputs(c.before.c_str(), file);
            std::fclose(file);
        }
        closeInterruptedGame(EvolutionFileName);
        EXPECT_EQ(read(EvolutionFileName), c.after) << c.before;
    }
    std::remove(EvolutionFileName);
    closeInterruptedGame(EvolutionFileName);  // no file: nothing is created
    EXPECT_FALSE(exists(EvolutionFileName));
}

TEST(Replacement, TableRowsReplaceInOrderWithTheOldSets) {
    // Member b alone stands at the top of every range, so a child is told by where it lies,
    // and the population's spread collapses once b's slot holds a child of A.
    constexpr int a = 3, b = 10;
    struct Row {
        int score;
        Expect memberA;
        Expect memberB;
    };
    const Row rows[] = {
        {2, Expect::Unchanged, Expect::ChildOfA},
        // The second mutate sees b's new set: almost no spread is left, so A comes back unchanged.
        {1, Expect::ExactlyA, Expect::ChildOfA},
        {0, Expect::ChildOfA, Expect::ChildOfB},
        // b's child is of a's old set, although a's slot was replaced first.
        {-1, Expect::ChildOfB, Expect::ChildOfA},
        {-2, Expect::ChildOfB, Expect::Unchanged},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.score);
        Population members;
        for (auto& member : members)
            for (std::uint32_t t = 0; t < TunableCount; ++t) member.setTunableWeight(t, middle(t));
        for (std::uint32_t t = 0; t < TunableCount; ++t) members[b].setTunableWeight(t, highest(t));
        const Population before = members;
        seedRandom(2024);
        replaceAfterMatch(members, a, b, row.score);

        for (int m = 0; m < PopulationSize; ++m) {
            const Expect expect = m == a ? row.memberA : m == b ? row.memberB : Expect::Unchanged;
            for (std::uint32_t t = 0; t < TunableCount; ++t) {
                SCOPED_TRACE(::testing::Message() << "member " << m << " t " << t);
                const int value = members[m].tunableWeight(t);
                const int nearness = (highest(t) - lowest(t)) / 4;
                switch (expect) {
                case Expect::Unchanged: EXPECT_EQ(value, before[m].tunableWeight(t)); break;
                case Expect::ExactlyA: EXPECT_EQ(value, middle(t)); break;
                case Expect::ChildOfA: EXPECT_LE(std::abs(value - middle(t)), nearness); break;
                case Expect::ChildOfB: EXPECT_LE(highest(t) - value, nearness); break;
                }
            }
        }
        bool anyChanged = false;
        for (int m : {a, b})
            for (std::uint32_t t = 0; t < TunableCount; ++t)
                anyChanged = anyChanged || members[m].tunableWeight(t) != before[m].tunableWeight(t);
        EXPECT_TRUE(anyChanged);  // the steps are real, not copies of the parents
    }
}

TEST(Opponent, EveryDrawGivesALaterMemberAndTheNextOneTwiceAsOften) {
    for (int a = 0; a < PopulationSize - 1; ++a) {
        SCOPED_TRACE(a);
        int drawn[PopulationSize] = {};
        for (int draw = 0; draw <= RandomMax; ++draw) {
            const int b = drawOpponent(a, draw);
            ASSERT_GT(b, a);
            ASSERT_LT(b, PopulationSize);
            ++drawn[b];
        }
        // 32768 draws spread over 50 - a remainders: each count is off by at most one.
        for (int b = a + 2; b < PopulationSize; ++b) {
            EXPECT_GT(drawn[b], 0) << b;
            EXPECT_LE(std::abs(drawn[a + 1] - 2 * drawn[b]), 2) << b;
        }
    }
}

TEST(Mutation, StepIsUniformInTheSpreadTimesFactorAroundTheParent) {
    // Weight 2 spreads by about 20: 25 members at 80, 25 at 120.
    Population members;
    for (int m = 0; m < PopulationSize; ++m) members[m].setTunableWeight(2, m < 25 ? 80 : 120);
    const double deviation = populationDeviation(members, 2);
    EvaluationParameters parent;
    parent.setTunableWeight(2, 100);

    seedRandom(99);
    int draws[TunableCount];
    for (int& r : draws) r = nextRandom();
    seedRandom(99);
    const EvaluationParameters child = mutate(parent, members, 3.0);

    const double expected = deviation * 3.0 * (draws[2] / 32767.0 - 0.5) + 100;
    EXPECT_LE(std::abs(child.tunableWeight(2) - expected), 0.5);
    EXPECT_EQ(child.tunableWeight(0), parent.tunableWeight(0));  // no spread, no step
    EXPECT_EQ(child.queenValue, 1200);
}

TEST(Mutation, RandomInRangeCoversBothEnds) {
    seedRandom(5);
    bool low = false, high = false;
    for (int i = 0; i < 2000; ++i) {
        const int value = randomInRange(-3, 2);
        ASSERT_GE(value, -3);
        ASSERT_LE(value, 2);
        low = low || value == -3;
        high = high || value == 2;
    }
    EXPECT_TRUE(low && high);
}

}  // namespace
}  // namespace qev
