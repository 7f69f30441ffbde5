#include "tuning/NetworkQuantization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/TrainingSets.h"
#include "board/SplitMix.h"

namespace qev {
namespace {

using testing::Labels;
using testing::randomGamePositions;

// A network whose every weight is a whole number of its unit, so rounding changes nothing.
FloatNetwork exactNetwork(int hidden, int buckets, std::uint64_t seed) {
    FloatNetwork network = randomNetwork(hidden, buckets, seed);
    SplitMix random(seed + 1);
    const auto steps = [&](int most) { return static_cast<float>(static_cast<int>(random.below(2 * most + 1)) - most); };
    float* const p = network.parameters.data();
    for (std::size_t i = 0; i < network.featureBiasesAt(); ++i) p[i] = steps(60) / TrainedActivationScale;
    for (std::size_t i = network.featureBiasesAt(); i < network.outputWeightsAt(); ++i)
        p[i] = steps(255) / TrainedActivationScale;
    for (std::size_t i = network.outputWeightsAt(); i < network.outputBiasesAt(); ++i)
        p[i] = steps(64) / TrainedWeightScale;
    for (std::size_t i = network.outputBiasesAt(); i < network.size(); ++i)
        p[i] = steps(20000) / (static_cast<float>(TrainedActivationScale) * TrainedWeightScale);
    return network;
}

// With nothing lost to rounding, the file's integer formula gives the float network's score
// but for its two divisions towards zero, under a centipawn and a fortieth: the halves, the
// buckets and the units as the float network has them.
TEST(NetworkQuantization, IntegerScoreIsTheFloatScoreOfAnExactNetwork) {
    const FloatNetwork network = exactNetwork(12, 3, 7);
    const NetworkWeights weights = quantizeNetwork(network);
    EXPECT_EQ(floatNetwork(weights).parameters, network.parameters);
    std::vector<float> scratch(scratchFloats(network.hidden));
    int buckets[3] = {}, large = 0;
    for (const TrainingPosition& position : randomGamePositions(20, 120, 11, Labels::Random)) {
        const PositionFeatures features = positionFeatures(position, network.buckets);
        const double expected = static_cast<double>(forward(network, features, scratch.data())) * TrainedOutputScale;
        ASSERT_NEAR(quantizedScore(weights, features), expected, 1.03) << trainingFen(position);
        ++buckets[features.bucket];
        large += std::abs(expected) > 200;
    }
    for (const int count : buckets) EXPECT_GT(count, 0);
    EXPECT_GT(large, 0);
}

// A file of other units reads back to the same scores in the trainer's.
TEST(NetworkQuantization, AFileOfOtherUnitsResumesToTheSameScores) {
    const FloatNetwork network = exactNetwork(8, 2, 3);
    NetworkWeights weights = quantizeNetwork(network);
    // At half the score scale the output is twice as large; at twice the unit, four times the steps.
    weights.weightScale *= 2;
    weights.outputScale /= 2;
    for (auto& w : weights.outputWeights) w = static_cast<std::int16_t>(w * 4);
    for (auto& b : weights.outputBiases) b *= 4;
    std::vector<float> scratch(scratchFloats(network.hidden)), resumedScratch(scratchFloats(network.hidden));
    const FloatNetwork resumed = floatNetwork(weights);
    for (const TrainingPosition& position : randomGamePositions(3, 60, 5, Labels::Random)) {
        const PositionFeatures features = positionFeatures(position, network.buckets);
        EXPECT_NEAR(forward(resumed, features, resumedScratch.data()), forward(network, features, scratch.data()), 1e-5);
    }
}

}  // namespace
}  // namespace qev
