/*
 * Converts networks between the trainer's flat float vector and the file's four integer arrays,
 * and evaluates the integer form. Both conversions walk the parameters in one order: feature
 * weights, feature biases, output weights, output biases. quantizeNetwork finds the borders by
 * offset, while floatNetwork only appends, so its loops must keep that order.
 */
#include "tuning/NetworkQuantization.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <type_traits>

namespace qev {

namespace {

// Halves round away from zero, and a value beyond the type takes its bound, so 40000 becomes 32767
// in 16 bits instead of overflowing in the cast.
template <typename Integer>
Integer rounded(double value) {
    const double low = std::numeric_limits<Integer>::min(), high = std::numeric_limits<Integer>::max();
    return static_cast<Integer>(std::clamp(std::round(value), low, high));
}

}  // namespace

NetworkWeights quantizeNetwork(const FloatNetwork& network) {
    NetworkWeights weights;
    weights.hidden = network.hidden;
    weights.buckets = network.buckets;
    weights.activationScale = TrainedActivationScale;
    weights.weightScale = TrainedWeightScale;
    weights.outputScale = TrainedOutputScale;
    const float* const p = network.parameters.data();
    // The integer type comes from the destination vector, so each array is limited to its own
    // width.
    const auto take = [&](auto& into, std::size_t from, std::size_t to, double scale) {
        using Integer = typename std::decay_t<decltype(into)>::value_type;
        into.clear();
        for (std::size_t i = from; i < to; ++i) into.push_back(rounded<Integer>(p[i] * scale));
    };
    take(weights.featureWeights, 0, network.featureBiasesAt(), TrainedActivationScale);
    take(weights.featureBiases, network.featureBiasesAt(), network.outputWeightsAt(), TrainedActivationScale);
    take(weights.outputWeights, network.outputWeightsAt(), network.outputBiasesAt(), TrainedWeightScale);
    // An output bias is added to products of an activation and a weight, so its unit is the
    // product of both scales.
    take(weights.outputBiases, network.outputBiasesAt(), network.size(),
         static_cast<double>(TrainedActivationScale) * TrainedWeightScale);
    return weights;
}

FloatNetwork floatNetwork(const NetworkWeights& weights) {
    FloatNetwork network;
    network.hidden = weights.hidden;
    network.buckets = weights.buckets;
    network.parameters.reserve(network.size());
    const double qa = weights.activationScale, qb = weights.weightScale;
    // The output layer carries the file's score scale, so the same weights give the same scores.
    const double output = static_cast<double>(weights.outputScale) / TrainedOutputScale;
    for (const auto w : weights.featureWeights) network.parameters.push_back(static_cast<float>(w / qa));
    for (const auto b : weights.featureBiases) network.parameters.push_back(static_cast<float>(b / qa));
    for (const auto w : weights.outputWeights) network.parameters.push_back(static_cast<float>(w / qb * output));
    for (const auto b : weights.outputBiases) network.parameters.push_back(static_cast<float>(b / (qa * qb) * output));
    assert(network.parameters.size() == network.size());
    clipNetwork(network);
    return network;
}

int quantizedScore(const NetworkWeights& weights, const PositionFeatures& features) {
    const int hidden = weights.hidden, qa = weights.activationScale;
    // A bucket owns 2 * hidden weights: with hidden 4, bucket 1 starts at index 8.
    const std::int16_t* const output =
        weights.outputWeights.data() + static_cast<std::size_t>(features.bucket) * 2 * hidden;
    long long sum = 0;
    std::vector<int> accumulator(static_cast<std::size_t>(hidden));
    for (int side = 0; side < 2; ++side) {
        const std::uint16_t* const active = side == 0 ? features.mover.data() : features.opponent.data();
        // Plain assignment also clears what the first side left in the shared accumulator.
        for (int j = 0; j < hidden; ++j) accumulator[j] = weights.featureBiases[j];
        for (int i = 0; i < features.count; ++i)
            for (int j = 0; j < hidden; ++j)
                accumulator[j] += weights.featureWeights[static_cast<std::size_t>(active[i]) * hidden + j];
        for (int j = 0; j < hidden; ++j) {
            const long long clipped = std::clamp(accumulator[j], 0, qa);
            sum += clipped * clipped * output[side * hidden + j];
        }
    }
    // The squared activation leaves one factor qa too many; dividing it out brings the sum to the
    // bias's unit, qa * weightScale. With qa 100, weightScale 50 and outputScale 400, 2500 units
    // give 2500 * 400 / 5000 = 200. Multiplying before the last division keeps the fraction until
    // then.
    const long long units = sum / qa + weights.outputBiases[features.bucket];
    return static_cast<int>(units * weights.outputScale / (static_cast<long long>(qa) * weights.weightScale));
}

}  // namespace qev
