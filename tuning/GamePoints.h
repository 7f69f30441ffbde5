#pragma once
// The spread of one game's points (1, 1/2 or 0), the one estimate behind the Elo interval and
// the sequential test's ratio.

namespace qev {

// The variance of one game's points with one win, one draw and one loss added to the results:
// the chances of the three results as Laplace's rule gives them, (count + 1) / (games + 3).
// A run of draws alone, or of wins alone, then still has a spread, shrinking as the games
// grow, where the counts alone would give none; with many games of each result the prior
// hardly counts.
double pointsVariance(int wins, int draws, int losses);

}  // namespace qev
