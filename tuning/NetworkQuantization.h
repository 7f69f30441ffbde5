#pragma once
// Between the trainer's float network and the file's integers: rounding to the file's units, the
// way back for a run that resumes from a file, and the file's network evaluated as its layout
// defines it, in integers, to measure what the rounding costs.

#include "eval/NetworkFile.h"
#include "tuning/FloatNetwork.h"

namespace qev {

// Each weight rounded to the nearest step of its unit. A clipped network (clipNetwork) passes
// readNetwork's checks.
NetworkWeights quantizeNetwork(const FloatNetwork& network);
// The float network a file holds, scaled to the trainer's units; then clipped, since a file of
// other scales may hold what the trainer's limits do not allow.
FloatNetwork floatNetwork(const NetworkWeights& weights);

// The score in centipawns for the side to move, by the file's integer formula: each side's
// accumulator the biases plus its features' rows, clamp(a, 0, QA)^2 against the bucket's output
// weights (the side to move's half first), the sum over QA plus the bias, times outputScale over
// QA * QB, each division rounding towards zero. Kept plain, as the reference the engine's
// inference can be checked against.
int quantizedScore(const NetworkWeights& weights, const PositionFeatures& features);

}  // namespace qev
