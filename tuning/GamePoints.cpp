/*
 * Weighs the squared distances of 1, 1/2 and 0 from their mean by smoothed chances; no games at
 * all give 1/6.
 */
#include "tuning/GamePoints.h"

namespace qev {

double pointsVariance(int wins, int draws, int losses) {
    const double games = wins + draws + losses + 3.0;
    const double win = (wins + 1) / games, draw = (draws + 1) / games, loss = (losses + 1) / games;
    const double mean = win + 0.5 * draw;
    return win * (1 - mean) * (1 - mean) + draw * (0.5 - mean) * (0.5 - mean) + loss * mean * mean;
}

}  // namespace qev
