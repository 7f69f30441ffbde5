#pragma once
// The network as the trainer holds it: the shape of eval/NetworkFile.h's network in float, its
// first layer's unit 1.0 where the file's is activationScale, so a neuron's output is
// clamp(x, 0, 1)^2 and the score is outputScale times the output. Forward and backward passes
// of one position, and its features and target.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "eval/NetworkFile.h"
#include "tuning/TrainingData.h"

namespace qev {

// The file's units, which the trainer writes: a float weight w of the first layer becomes
// round(w * TrainedActivationScale), one of the output layer round(w * TrainedWeightScale).
inline constexpr int TrainedActivationScale = 255, TrainedWeightScale = 64;
// Centipawns of one unit of the output; with ScoreScale equal, the predicted expected score is
// the plain sigmoid of the output.
inline constexpr int TrainedOutputScale = 400;
// The centipawns of one unit of the logistic curve that turns a score into an expected score:
// 100 centipawns up is 0.56. Targets and predictions both pass through it.
inline constexpr float ScoreScale = 400.0f;

// The first layer's weights and biases stay within this, so that a bias and the 32 largest
// weights of a neuron, quantized, keep the accumulator within 16 bits as the reader demands.
inline constexpr float FeatureWeightLimit = 1.98f;
inline constexpr int QuantizedFeatureLimit = static_cast<int>(FeatureWeightLimit * TrainedActivationScale + 0.5f);
static_assert((MaxActiveFeatures + 1) * QuantizedFeatureLimit <= 32767);
// Far past any useful score (25600 centipawns), and far inside 32 bits once quantized.
inline constexpr float OutputBiasLimit = 64.0f;
static_assert(OutputBiasLimit * TrainedActivationScale * TrainedWeightScale < 2147483647.0f);
// The output weights' limit, from the reader's bound for the shape.
inline float outputWeightLimit(int hidden) {
    return static_cast<float>(maxOutputWeight(hidden, TrainedActivationScale)) / TrainedWeightScale;
}

// Every parameter in one array: the first layer's weights (a feature's row together), its
// biases, the output weights (a bucket's side to move's half first), the output biases.
struct FloatNetwork {
    int hidden = 0;
    int buckets = 0;
    std::vector<float> parameters;

    std::size_t featureBiasesAt() const { return static_cast<std::size_t>(NetworkInputs) * hidden; }
    std::size_t outputWeightsAt() const { return featureBiasesAt() + hidden; }
    std::size_t outputBiasesAt() const { return outputWeightsAt() + 2 * static_cast<std::size_t>(hidden) * buckets; }
    std::size_t size() const { return outputBiasesAt() + buckets; }
};

// Seeded random weights: the first layer's small enough that a position's accumulators start
// mostly inside the clipped range, the biases zero.
FloatNetwork randomNetwork(int hidden, int buckets, std::uint64_t seed);
// The limit above for the parameter at index; clipNetwork keeps every parameter within its own.
inline float parameterLimit(const FloatNetwork& network, std::size_t index) {
    return index < network.outputWeightsAt()  ? FeatureWeightLimit
           : index < network.outputBiasesAt() ? outputWeightLimit(network.hidden)
                                              : OutputBiasLimit;
}
void clipNetwork(FloatNetwork& network);

// A position's active features from each side's view, the side to move's first, and its bucket.
struct PositionFeatures {
    std::array<std::uint16_t, MaxRecordPieces> mover{}, opponent{};
    int count = 0;
    int bucket = 0;
};
PositionFeatures positionFeatures(const TrainingPosition& position, int buckets);

// The expected score the network learns for the side to move: lambda of the game's result and
// the rest of the search's score through the logistic curve.
float trainingTarget(const TrainingPosition& position, float lambda);
float sigmoid(float x);

// A position's working space for the two passes: its accumulators (the side to move's first),
// then their gradients.
inline std::size_t scratchFloats(int hidden) { return 4 * static_cast<std::size_t>(hidden); }
// The output of the network (centipawns over TrainedOutputScale); the accumulators stay in
// scratch for the backward pass.
float forward(const FloatNetwork& network, const PositionFeatures& features, float* scratch);
// The position's squared error and the derivative of it by the output.
struct PositionLoss {
    float loss;
    float outputGradient;
};
PositionLoss positionLoss(float output, float target);
// Adds the gradient of the position's loss, given its derivative by the output, to gradient
// (laid out as parameters) and marks the first layer's rows it touched.
void backward(const FloatNetwork& network, const PositionFeatures& features, float* scratch, float outputGradient,
              float* gradient, std::uint8_t* touchedRows);

// The mean loss of a set of positions and its gradient (the mean of theirs), on one thread:
// the definition the trainer's batches are checked against.
double meanLossAndGradient(const FloatNetwork& network, const std::vector<TrainingPosition>& positions, float lambda,
                           std::vector<float>& gradient);

}  // namespace qev
