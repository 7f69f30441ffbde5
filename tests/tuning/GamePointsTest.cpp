#include <gtest/gtest.h>

#include "tuning/GamePoints.h"

namespace qev {
namespace {

TEST(GamePoints, VarianceCountsOneResultOfEachKindMore) {
    struct Case {
        int wins, draws, losses;
        double variance;  // of the counts w + 1, d + 1, l + 1, worked out by hand
    };
    const Case cases[] = {
        // No games: one of each, mean 0.5, (0.25 + 0 + 0.25) / 3.
        {0, 0, 0, 1.0 / 6},
        // Draws alone: the added win and loss, 0.25 each, among 13.
        {0, 10, 0, 0.5 / 13},
        // Wins alone: 21, 1, 1 of 23, mean 21.5 / 23: (21 x 1.5^2 + 10^2 + 21.5^2) / 23^3.
        {20, 0, 0, 609.5 / 12167},
        {0, 0, 20, 609.5 / 12167},
        // 31, 41, 31 of 103, mean 0.5: 62 x 0.25 / 103.
        {30, 40, 30, 15.5 / 103},
        // 10, 4, 9 of 23, mean 12 / 23: (10 x 11^2 + 4 x 0.5^2 + 9 x 12^2) / 23^3.
        {9, 3, 8, 2507.0 / 12167},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.wins << " " << c.draws << " " << c.losses);
        EXPECT_NEAR(pointsVariance(c.wins, c.draws, c.losses), c.variance, 1e-12);
    }
    // Many games of each result: the counts' own variance, 0.15, all but exactly.
    EXPECT_NEAR(pointsVariance(30000, 40000, 30000), 0.15, 1e-5);
}

}  // namespace
}  // namespace qev
