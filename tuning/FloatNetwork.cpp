/*
 * Computes a small two-layer network's output for one position, the loss against a target, and the
 * gradient of that loss by the parameters. A position becomes two lists of feature indices, one
 * from each side's view; forward sums the matching weight rows into two accumulators and takes the
 * output from their clipped squares. backward must follow forward with the same features and an
 * unchanged scratch space, since it reads the accumulators there and writes their gradients behind
 * them. Gradients are added to an array laid out like the parameters, so whoever starts a batch
 * must zero it first. meanLossAndGradient shows the whole sequence for a set of positions.
 */
#include "tuning/FloatNetwork.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>

#include "board/SplitMix.h"

namespace qev {

FloatNetwork randomNetwork(int hidden, int buckets, std::uint64_t seed) {
    assert(hidden > 0 && buckets > 0);
    FloatNetwork network;
    // The shape must be set before size() is called, as each section's offset is worked out from
    // it.
    network.hidden = hidden;
    network.buckets = buckets;
    network.parameters.assign(network.size(), 0.0f);
    SplitMix random(seed);
    // About 30 features are active a side: a spread of 0.17 a weight gives sums of about 0.5.
    const float featureSpread = 0.17f;
    // Stops at the biases, which keep the 0 from assign, as the output biases do. The weights are
    // drawn in index order from one generator, so another order of the loops would give another
    // network for the same seed.
    for (std::size_t i = 0; i < network.featureBiasesAt(); ++i) network.parameters[i] = featureSpread * random.symmetric();
    // The output sums 2 * hidden products, so the spread shrinks with the root of that count, 1/16
    // for 128 neurons, and the starting output does not grow with the width.
    const float outputSpread = 1.0f / std::sqrt(2.0f * hidden);
    for (std::size_t i = network.outputWeightsAt(); i < network.outputBiasesAt(); ++i)
        network.parameters[i] = outputSpread * random.symmetric();
    return network;
}

void clipNetwork(FloatNetwork& network) {
    for (std::size_t i = 0; i < network.size(); ++i) {
        // The limit differs by section of the array, so it is looked up for each index; it holds
        // on both sides of zero.
        const float limit = parameterLimit(network, i);
        network.parameters[i] = std::clamp(network.parameters[i], -limit, limit);
    }
}

// The piece codes must stand in the order of the occupied squares, lowest square first, with
// pieceCount equal to the number of set bits: the loop pairs them by position alone.
PositionFeatures positionFeatures(const TrainingPosition& position, int buckets) {
    PositionFeatures features;
    const int mover = position.blackToMove ? 1 : 0;
    std::uint64_t squares = position.occupied;
    for (int i = 0; i < position.pieceCount; ++i) {
        const int square = std::countr_zero(squares);
        // Clears the lowest set bit, the square just read: 1100 in binary becomes 1000.
        squares &= squares - 1;
        // A code is six times the colour plus the piece, so 8 is colour 1, piece 2.
        const int colour = position.pieces[i] / 6, piece = position.pieces[i] % 6;
        features.mover[i] = static_cast<std::uint16_t>(featureIndex(mover, colour, piece, square));
        features.opponent[i] = static_cast<std::uint16_t>(featureIndex(1 - mover, colour, piece, square));
    }
    features.count = position.pieceCount;
    features.bucket = outputBucket(position.pieceCount, buckets);
    return features;
}

float sigmoid(float x) { return 1.0f / (1.0f + std::exp(-x)); }

// Result and score are both stored from White's side and turned round when Black is to move. With
// Black to move, result 0, score -100 and lambda 0.5, the result part is 1, the score part
// sigmoid(0.25) = 0.56, and the target 0.78.
float trainingTarget(const TrainingPosition& position, float lambda) {
    const float whiteResult = 0.5f * static_cast<float>(position.result);
    const float result = position.blackToMove ? 1.0f - whiteResult : whiteResult;
    const float score = static_cast<float>(position.blackToMove ? -position.score : position.score);
    return lambda * result + (1.0f - lambda) * sigmoid(score / ScoreScale);
}

namespace {

// The passes' loops in wide vector registers where the processor has them. Each lane's
// arithmetic is the same in either clone, and neither fuses a multiply with an add, so both
// give the same network. Not under ThreadSanitizer, whose runtime is not up yet when the loader
// picks a clone.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__) && !defined(__AVX2__) && \
    !defined(__SANITIZE_THREAD__)
#define QEV_TRAINER_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define QEV_TRAINER_VECTORS
#endif

// Eight floats as the compiler's generic vector: two SSE registers or one AVX register, the
// same arithmetic lane by lane. Loaded and stored by memcpy, as rows need no alignment.
constexpr int Lanes = 8;
using Floats = float __attribute__((vector_size(Lanes * sizeof(float))));
#define QEV_LOAD(v, from) std::memcpy(&(v), (from), sizeof(Floats))
#define QEV_STORE(to, v) std::memcpy((to), &(v), sizeof(Floats))

inline float activation(float x) { return x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x; }

// Neurons a side's accumulator sums at once, in registers while the features' rows go by.
constexpr int Block = 64;
constexpr int BlockVectors = Block / Lanes;

}  // namespace

// A side's accumulator: the biases plus its features' rows.
QEV_TRAINER_VECTORS static void accumulate(const float* weights, const float* biases, const std::uint16_t* active,
                                           int count, int hidden, float* sums) {
    int first = 0;
    // Whole blocks of 64 neurons go first and the loops after them take the rest one at a time:
    // 100 hidden neurons make one block and a tail of 36.
    for (; first + Block <= hidden; first += Block) {
        Floats block[BlockVectors];
        for (int v = 0; v < BlockVectors; ++v) QEV_LOAD(block[v], biases + first + v * Lanes);
        for (int i = 0; i < count; ++i) {
            const float* const row = weights + static_cast<std::size_t>(active[i]) * hidden + first;
            for (int v = 0; v < BlockVectors; ++v) {
                Floats add;
                QEV_LOAD(add, row + v * Lanes);
                block[v] += add;
            }
        }
        for (int v = 0; v < BlockVectors; ++v) QEV_STORE(sums + first + v * Lanes, block[v]);
    }
    for (int j = first; j < hidden; ++j) sums[j] = biases[j];
    for (int i = 0; i < count; ++i) {
        const float* const row = weights + static_cast<std::size_t>(active[i]) * hidden;
        for (int j = first; j < hidden; ++j) sums[j] += row[j];
    }
}

QEV_TRAINER_VECTORS float forward(const FloatNetwork& network, const PositionFeatures& features, float* scratch) {
    const int hidden = network.hidden;
    const float* const p = network.parameters.data();
    // The sums are stored unclipped, because backward has to tell a neuron above 1 from one inside
    // the range.
    accumulate(p, p + network.featureBiasesAt(), features.mover.data(), features.count, hidden, scratch);
    accumulate(p, p + network.featureBiasesAt(), features.opponent.data(), features.count, hidden, scratch + hidden);
    // Each bucket owns 2 * hidden output weights in a row: with 128 hidden neurons, bucket 2
    // starts 512 floats into the section.
    const float* const weights = p + network.outputWeightsAt() + static_cast<std::size_t>(features.bucket) * 2 * hidden;
    const int width = 2 * hidden, whole = width / Lanes * Lanes;
    // Eight partial sums, added in a fixed order at the end: the same sum in either clone.
    const Floats zero = {}, one = zero + 1.0f;
    Floats lanes = zero;
    for (int j = 0; j < whole; j += Lanes) {
        Floats x, w;
        QEV_LOAD(x, scratch + j);
        QEV_LOAD(w, weights + j);
        x = x < zero ? zero : x;
        x = x > one ? one : x;
        lanes += x * x * w;
    }
    // The last width - whole neurons, at most seven, join the partial sums from lane 0 on: a width
    // of 20 leaves four, in lanes 0 to 3.
    for (int j = whole; j < width; ++j) {
        const float x = activation(scratch[j]);
        lanes[j - whole] += x * x * weights[j];
    }
    float sum = p[network.outputBiasesAt() + features.bucket];
    for (int k = 0; k < Lanes; ++k) sum += lanes[k];
    return sum;
}

// The gradient is the chain rule through the square, the sigmoid and the scale. Output 0 against
// target 1 predicts 0.5, so the loss is 0.25 and the gradient 2 * -0.5 * 0.5 * 0.5 = -0.25;
// negative means that a higher output lowers the loss.
PositionLoss positionLoss(float output, float target) {
    const float predicted = sigmoid(output * (TrainedOutputScale / ScoreScale));
    const float error = predicted - target;
    return {error * error, 2.0f * error * predicted * (1.0f - predicted) * (TrainedOutputScale / ScoreScale)};
}

QEV_TRAINER_VECTORS void backward(const FloatNetwork& network, const PositionFeatures& features, float* scratch,
                                  float outputGradient, float* gradient, std::uint8_t* touchedRows) {
    const int hidden = network.hidden, width = 2 * hidden, whole = width / Lanes * Lanes;
    const std::size_t outputAt = network.outputWeightsAt() + static_cast<std::size_t>(features.bucket) * width;
    const float* const weights = network.parameters.data() + outputAt;
    float* const outputGradients = gradient + outputAt;
    gradient[network.outputBiasesAt() + features.bucket] += outputGradient;
    // The accumulators' gradients, both sides, after the accumulators in the scratch space: the
    // square's slope 2x inside the clipped range, where x is 0 below it, and none above it.
    float* const sums = scratch + width;
    const Floats zero = {}, one = zero + 1.0f;
    for (int j = 0; j < whole; j += Lanes) {
        Floats a, w, g;
        QEV_LOAD(a, scratch + j);
        QEV_LOAD(w, weights + j);
        QEV_LOAD(g, outputGradients + j);
        Floats x = a < zero ? zero : a;
        x = x > one ? one : x;
        // The output is linear in each weight with factor x * x, so that is the weight's share of
        // the gradient.
        g += outputGradient * x * x;
        QEV_STORE(outputGradients + j, g);
        // The test is on the raw sum a, not on x: once clipped, a neuron far above 1 looks the
        // same as one at the edge, and its slope must be 0.
        const Floats slope = a < one ? outputGradient * w * 2.0f * x : zero;
        QEV_STORE(sums + j, slope);
    }
    for (int j = whole; j < width; ++j) {
        const float x = activation(scratch[j]);
        outputGradients[j] += outputGradient * x * x;
        sums[j] = scratch[j] < 1.0f ? outputGradient * weights[j] * 2.0f * x : 0.0f;
    }
    float* const biasGradients = gradient + network.featureBiasesAt();
    // Both accumulators start from the same biases, so each bias collects the gradient of both
    // sides.
    for (int j = 0; j < hidden; ++j) biasGradients[j] += sums[j] + sums[hidden + j];
    const int rowWhole = hidden / Lanes * Lanes;
    // The two views also share one table of rows. A row active in both gets both sides' gradients,
    // which is why they are added and not stored.
    for (int side = 0; side < 2; ++side) {
        const float* const from = sums + side * hidden;
        const std::uint16_t* const active = side == 0 ? features.mover.data() : features.opponent.data();
        for (int i = 0; i < features.count; ++i) {
            float* const row = gradient + static_cast<std::size_t>(active[i]) * hidden;
            for (int j = 0; j < rowWhole; j += Lanes) {
                Floats r, f;
                QEV_LOAD(r, row + j);
                QEV_LOAD(f, from + j);
                r += f;
                QEV_STORE(row + j, r);
            }
            for (int j = rowWhole; j < hidden; ++j) row[j] += from[j];
            // Marked even when the slopes added are all 0; marks are set here and never cleared.
            touchedRows[active[i]] = 1;
        }
    }
}

double meanLossAndGradient(const FloatNetwork& network, const std::vector<TrainingPosition>& positions, float lambda,
                           std::vector<float>& gradient) {
    // Replaces whatever the vector held, so the result covers just these positions.
    gradient.assign(network.size(), 0.0f);
    std::vector<float> scratch(scratchFloats(network.hidden));
    std::vector<std::uint8_t> touched(NetworkInputs);
    double loss = 0;
    for (const TrainingPosition& position : positions) {
        const PositionFeatures features = positionFeatures(position, network.buckets);
        const float output = forward(network, features, scratch.data());
        const PositionLoss error = positionLoss(output, trainingTarget(position, lambda));
        loss += error.loss;
        backward(network, features, scratch.data(), error.outputGradient, gradient.data(), touched.data());
    }
    // Returns before the divisions by the count; the gradient is then all zeros at full size.
    if (positions.empty()) return 0;
    for (float& g : gradient) g /= static_cast<float>(positions.size());
    return loss / static_cast<double>(positions.size());
}

}  // namespace qev
