/*
 * Computes a sequential test's state afresh from the total wins, draws and losses, so nothing is
 * carried between calls, and words the outcome for a report.
 */
#include "tuning/Sprt.h"

#include <cmath>
#include <cstdio>

#include "tuning/GamePoints.h"

namespace qev {

double eloScore(double elo) { return 1.0 / (1.0 + std::pow(10.0, -elo / 400.0)); }

SprtState sprtState(const SprtTest& test, int wins, int draws, int losses) {
    SprtState state;
    // With alpha and beta both 0.05 the bounds are log(0.05 / 0.95) = -2.944 and +2.944.
    state.lower = std::log(test.beta / (1 - test.alpha));
    state.upper = std::log((1 - test.beta) / test.alpha);
    const double games = wins + draws + losses;
    if (games == 0) return state;
    const double mean = (wins + 0.5 * draws) / games;
    const double variance = pointsVariance(wins, draws, losses);
    const double s0 = eloScore(test.elo0), s1 = eloScore(test.elo1);
    // The sign depends on which side of the midpoint of s0 and s1 the mean lies: for Elo 0 and 5
    // the scores are 0.5 and about 0.5072, so a mean above about 0.5036 raises the ratio.
    state.llr = games * (s1 - s0) * (2 * mean - s0 - s1) / (2 * variance);
    if (state.llr >= state.upper) state.decision = SprtDecision::AcceptH1;
    else if (state.llr <= state.lower) state.decision = SprtDecision::AcceptH0;
    return state;
}

const char* sprtVerdict(SprtDecision decision) {
    switch (decision) {
    case SprtDecision::AcceptH1: return "H1 accepted";
    case SprtDecision::AcceptH0: return "H0 accepted";
    case SprtDecision::Continue: break;
    }
    return "no decision";
}

std::string sprtLine(const SprtTest& test, const SprtState& state) {
    char line[256];
    std::snprintf(line, sizeof line, "SPRT: %s: LLR %.3f (bounds %.3f to %.3f), H0 Elo %+g, H1 Elo %+g, alpha %g, beta %g",
                  sprtVerdict(state.decision), state.llr + 0.0, state.lower, state.upper, test.elo0, test.elo1,
                  test.alpha, test.beta);
    return line;
}

}  // namespace qev
