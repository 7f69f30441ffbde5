#include <gtest/gtest.h>

#include <cmath>

#include "tuning/Sprt.h"

namespace qev {
namespace {

TEST(Sprt, BoundsComeFromTheErrorRates) {
    const SprtState state = sprtState(SprtTest{0, 10, 0.05, 0.05}, 0, 0, 0);
    EXPECT_NEAR(state.lower, -2.944439, 1e-6);
    EXPECT_NEAR(state.upper, 2.944439, 1e-6);
    const SprtState skewed = sprtState(SprtTest{0, 10, 0.01, 0.1}, 0, 0, 0);
    EXPECT_NEAR(skewed.lower, std::log(0.1 / 0.99), 1e-12);
    EXPECT_NEAR(skewed.upper, std::log(0.9 / 0.01), 1e-12);
}

TEST(Sprt, RatioOfHandWorkedResults) {
    // 30 wins, 40 draws, 30 losses: mean 0.5, variance 0.15; s1 = 1 / (1 + 10^(-10/400)).
    const double s1 = 1 / (1 + std::pow(10.0, -10.0 / 400));
    EXPECT_NEAR(sprtState(SprtTest{0, 10}, 30, 40, 30).llr, 100 * (s1 - 0.5) * (0.5 - s1) / 0.3, 1e-12);
    EXPECT_NEAR(sprtState(SprtTest{0, 10}, 30, 40, 30).llr, -0.06899, 1e-4);
    // Hypotheses mirrored and results mirrored give the mirrored ratio.
    EXPECT_NEAR(sprtState(SprtTest{-5, 15}, 40, 25, 35).llr, -sprtState(SprtTest{-15, 5}, 35, 25, 40).llr, 1e-12);
    // No spread of the points, nothing learnt.
    EXPECT_EQ(sprtState(SprtTest{0, 10}, 20, 0, 0).llr, 0);
    EXPECT_EQ(sprtState(SprtTest{0, 10}, 0, 7, 0).llr, 0);
}

TEST(Sprt, DecidesOnceTheRatioLeavesItsBounds) {
    const SprtTest test{0, 200};
    // Won as White, drawn as Black: each pair adds about 0.998.
    EXPECT_EQ(sprtState(test, 2, 2, 0).decision, SprtDecision::Continue);
    EXPECT_EQ(sprtState(test, 3, 3, 0).decision, SprtDecision::AcceptH1);
    // Lost as White, drawn as Black: the first pair already gives -3.16.
    EXPECT_EQ(sprtState(test, 0, 1, 1).decision, SprtDecision::AcceptH0);
    EXPECT_STREQ(sprtVerdict(SprtDecision::AcceptH1), "H1 accepted");
    EXPECT_STREQ(sprtVerdict(SprtDecision::AcceptH0), "H0 accepted");
    EXPECT_EQ(sprtLine(test, sprtState(test, 3, 3, 0)),
              "SPRT: H1 accepted: LLR 2.995 (bounds -2.944 to 2.944), H0 Elo +0, H1 Elo +200, alpha 0.05, beta 0.05");
}

}  // namespace
}  // namespace qev
