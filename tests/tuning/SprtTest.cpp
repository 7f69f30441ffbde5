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
    // 30 wins, 40 draws, 30 losses: mean 0.5; with one result of each kind more, 31 + 41 + 31 = 103
    // games, the variance is (31 + 31) x 0.25 / 103 = 15.5 / 103; s1 = 1 / (1 + 10^(-10/400)).
    const double s1 = 1 / (1 + std::pow(10.0, -10.0 / 400));
    EXPECT_NEAR(sprtState(SprtTest{0, 10}, 30, 40, 30).llr, 100 * (s1 - 0.5) * (0.5 - s1) / (2 * 15.5 / 103), 1e-12);
    EXPECT_NEAR(sprtState(SprtTest{0, 10}, 30, 40, 30).llr, -0.06877, 1e-4);
    // Hypotheses mirrored and results mirrored give the mirrored ratio.
    EXPECT_NEAR(sprtState(SprtTest{-5, 15}, 40, 25, 35).llr, -sprtState(SprtTest{-15, 5}, 35, 25, 40).llr, 1e-12);
    // Two wins: mean 1; counts 3, 1, 1 of 5 give mean 0.7 and variance 0.6 + 0.05 - 0.49 = 0.16.
    EXPECT_NEAR(sprtState(SprtTest{0, 10}, 2, 0, 0).llr, 2 * (s1 - 0.5) * (2 - 0.5 - s1) / (2 * 0.16), 1e-12);
}

TEST(Sprt, DecidesOnceTheRatioLeavesItsBounds) {
    // Won as White, drawn as Black, k pairs: mean 0.75; counts k + 1, k + 1, 1 of 2k + 3 give the
    // variance 1.25 (k + 1) / (2k + 3) - (1.5 (k + 1) / (2k + 3))^2, and the ratio is
    // 2k (s1 - 0.5) (1.5 - 0.5 - s1) / (2 v) with s1 = 0.759747 for +200: 2.416 at k = 4, 3.196 at k = 5.
    const SprtTest test{0, 200};
    EXPECT_EQ(sprtState(test, 4, 4, 0).decision, SprtDecision::Continue);
    EXPECT_EQ(sprtState(test, 5, 5, 0).decision, SprtDecision::AcceptH1);
    // Lost as White, drawn as Black: the same variance, mean 0.25: -1.410 after one pair, -3.223 after two.
    EXPECT_EQ(sprtState(test, 0, 1, 1).decision, SprtDecision::Continue);
    EXPECT_EQ(sprtState(test, 0, 2, 2).decision, SprtDecision::AcceptH0);
    EXPECT_NEAR(sprtState(test, 0, 2, 2).llr, -3.2233, 1e-4);
    EXPECT_STREQ(sprtVerdict(SprtDecision::AcceptH1), "H1 accepted");
    EXPECT_STREQ(sprtVerdict(SprtDecision::AcceptH0), "H0 accepted");
    EXPECT_EQ(sprtLine(test, sprtState(test, 5, 5, 0)),
              "SPRT: H1 accepted: LLR 3.196 (bounds -2.944 to 2.944), H0 Elo +0, H1 Elo +200, alpha 0.05, beta 0.05");
}

// Draws alone: mean 0.5 = s0 and, of n + 3 games with one win and one loss, variance 0.5 / (n + 3),
// so the ratio is -n (n + 3) (s1 - 0.5)^2, with (s1 - 0.5)^2 = 8.26627e-4 for +20: it falls with
// every draw and passes -2.944 at the 59th (58 x 61 x 8.26627e-4 = 2.924, 59 x 62 x 8.26627e-4 = 3.024).
// The exact trinomial ratio, a draw's likelihood 1 - 2 (s1 - 0.5) under H1 against 1 under H0,
// passes it at the 50th, so the estimate is no quicker than the likelihood itself.
TEST(Sprt, DrawsMoveTheRatioAGameAtATime) {
    const SprtTest test{0, 20};
    const double step = std::pow(1 / (1 + std::pow(10.0, -20.0 / 400)) - 0.5, 2);
    double previous = 0;
    for (int draws = 1; draws <= 60; ++draws) {
        SCOPED_TRACE(draws);
        const SprtState state = sprtState(test, 0, draws, 0);
        EXPECT_NEAR(state.llr, -draws * (draws + 3) * step, 1e-9);
        EXPECT_LT(state.llr, previous);
        EXPECT_EQ(state.decision, draws < 59 ? SprtDecision::Continue : SprtDecision::AcceptH0);
        previous = state.llr;
    }
    // A run of draws is no evidence for either side when the hypotheses straddle an even score.
    EXPECT_NEAR(sprtState(SprtTest{-10, 10}, 0, 30, 0).llr, 0, 1e-12);
}

// One decisive game after a run of draws moves the ratio by what one game is worth, where the
// counts alone, with no spread until then, went from 0 to a decision: after 40 draws and a
// loss, their variance (40 x 0.012195^2 + 0.487805^2) / 41 = 0.005949 gives -5.26.
TEST(Sprt, OneDecisiveGameAfterDrawsDoesNotJump) {
    const SprtTest test{0, 20};
    struct Case {
        int wins, draws, losses;
        double llr;  // mean m of n games; counts w + 1, d + 1, l + 1 of n + 3 give v
        SprtDecision decision;
    };
    const Case cases[] = {
        {0, 40, 0, -1.42174, SprtDecision::Continue},
        // m = 20 / 41; counts 1, 41, 2 of 44: v = 0.016916.
        {0, 40, 1, -1.85149, SprtDecision::Continue},
        // m = 21 / 41, the same v.
        {1, 40, 0, -0.15192, SprtDecision::Continue},
        // 149 draws have passed H0's bound long since (-149 x 152 x 8.26627e-4); one game more,
        // either way, leaves the ratio there: counts 1, 150, 2 (or 2, 150, 1) of 153 give
        // v = 0.0048913, with m = 74.5 / 150 after the loss and 75.5 / 150 after the win.
        {0, 149, 0, -18.72072, SprtDecision::AcceptH0},
        {0, 149, 1, -15.61348, SprtDecision::AcceptH0},
        {1, 149, 0, -9.73556, SprtDecision::AcceptH0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.wins << " " << c.draws << " " << c.losses);
        const SprtState state = sprtState(test, c.wins, c.draws, c.losses);
        EXPECT_NEAR(state.llr, c.llr, 1e-5);
        EXPECT_EQ(state.decision, c.decision);
    }
}

}  // namespace
}  // namespace qev
