#include <gtest/gtest.h>

#include "board/Random.h"

namespace qev {
namespace {

TEST(Random, SeedRepeatsSequenceWithinFifteenBits) {
    seedRandom(12345);
    int first[100];
    for (int& value : first) {
        value = nextRandom();
        EXPECT_GE(value, 0);
        EXPECT_LE(value, 32767);
    }
    seedRandom(12345);
    for (int value : first) EXPECT_EQ(nextRandom(), value);
}

TEST(Random, ClassicGeneratorFromSeedOne) {
    // The well-known first values of this generator seeded with 1.
    seedRandom(1);
    EXPECT_EQ(nextRandom(), 16838);
    EXPECT_EQ(nextRandom(), 5758);
    EXPECT_EQ(nextRandom(), 10113);
}

}  // namespace
}  // namespace qev
