#pragma once
// The sequential probability ratio test of engine testers: after each pair of games, the
// log-likelihood ratio of "ELO1 stronger" (H1) against "ELO0 stronger" (H0) is compared with
// bounds from the error rates, and the test stops once it leaves them.

#include <string>

namespace qev {

struct SprtTest {
    double elo0 = 0;
    double elo1 = 5;
    double alpha = 0.05;  // the chance of accepting H1 when H0 holds
    double beta = 0.05;   // the chance of accepting H0 when H1 holds
};

enum class SprtDecision { Continue, AcceptH0, AcceptH1 };

struct SprtState {
    double llr = 0;
    double lower = 0;  // log(beta / (1 - alpha)): H0 accepted at or below it
    double upper = 0;  // log((1 - beta) / alpha): H1 accepted at or above it
    SprtDecision decision = SprtDecision::Continue;
};

// The score of an Elo difference in the logistic model: 1 / (1 + 10^(-elo / 400)).
double eloScore(double elo);

// The ratio for the games of one player (wins, draws, losses): the normal approximation of
// the generalised SPRT on the trinomial results, N (s1 - s0) (2 m - s0 - s1) / (2 v), with m
// the mean of one game's points, v their variance as pointsVariance estimates it (never 0, so
// a run of draws moves the ratio game by game rather than leaving it at 0 until the first
// decisive game), s0 and s1 the scores of ELO0 and ELO1. Without games the ratio is 0.
SprtState sprtState(const SprtTest& test, int wins, int draws, int losses);

// "H1 accepted", "H0 accepted" or "no decision".
const char* sprtVerdict(SprtDecision decision);
// One line: the verdict, the ratio and its bounds, and the hypotheses.
std::string sprtLine(const SprtTest& test, const SprtState& state);

}  // namespace qev
