#include "tuning/FloatNetwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "support/Boards.h"
#include "support/TrainingSets.h"
#include "board/SplitMix.h"

namespace qev {
namespace {

using testing::Labels;
using testing::randomGamePositions;

// The same position seen from the other side: the board turned, the colours and the side to
// move swapped.
TrainingPosition mirrored(const TrainingPosition& position) {
    std::array<int, 64> codes;
    codes.fill(-1);
    std::uint64_t squares = position.occupied;
    for (int i = 0; i < position.pieceCount; ++i) {
        const int square = std::countr_zero(squares);
        squares &= squares - 1;
        const int code = position.pieces[i];
        codes[square ^ 56] = code < 6 ? code + 6 : code - 6;
    }
    TrainingPosition turned = position;
    turned.occupied = 0;
    turned.pieceCount = 0;
    for (int square = 0; square < 64; ++square) {
        if (codes[square] < 0) continue;
        turned.occupied |= 1ULL << square;
        turned.pieces[turned.pieceCount++] = static_cast<std::uint8_t>(codes[square]);
    }
    turned.blackToMove = !position.blackToMove;
    turned.score = -position.score;
    turned.result = 2 - position.result;
    return turned;
}

std::vector<int> sorted(const std::array<std::uint16_t, MaxRecordPieces>& features, int count) {
    std::vector<int> list(features.begin(), features.begin() + count);
    std::sort(list.begin(), list.end());
    return list;
}

// The side to move sees its own pieces first and the board from its side, so a position and
// its mirror have the same features, the same target and the same output.
TEST(FloatNetwork, AMirroredPositionLooksTheSameToTheSideToMove) {
    const FloatNetwork network = randomNetwork(24, 4, 5);
    std::vector<float> scratch(scratchFloats(network.hidden)), mirrorScratch(scratchFloats(network.hidden));
    for (const TrainingPosition& position : randomGamePositions(4, 40, 3, Labels::Material)) {
        const TrainingPosition turned = mirrored(position);
        const PositionFeatures features = positionFeatures(position, network.buckets);
        const PositionFeatures mirror = positionFeatures(turned, network.buckets);
        ASSERT_EQ(features.count, mirror.count);
        EXPECT_EQ(sorted(features.mover, features.count), sorted(mirror.mover, mirror.count));
        EXPECT_EQ(sorted(features.opponent, features.count), sorted(mirror.opponent, mirror.count));
        EXPECT_NE(sorted(features.mover, features.count), sorted(features.opponent, features.count));
        EXPECT_FLOAT_EQ(trainingTarget(position, 0.3f), trainingTarget(turned, 0.3f));
        // The rows are summed in another order, so the outputs agree to rounding.
        EXPECT_NEAR(forward(network, features, scratch.data()), forward(network, mirror, mirrorScratch.data()), 1e-5);
    }
}

// White to move with a pawn more: its own pieces as they stand, and from Black's side the
// enemy's, the board turned.
TEST(FloatNetwork, FeaturesAsEachSideSeesThem) {
    auto board = testing::boardFromFen("4k3/8/8/8/8/8/P7/4K3 w - - 0 1");
    const TrainingPosition position = trainingPosition(*board, 0, 1, 0);
    const PositionFeatures features = positionFeatures(position, 8);
    // By square: the king on e1, the pawn on a2, the king on e8.
    ASSERT_EQ(features.count, 3);
    const std::array<std::uint16_t, 3> mover = {5 * 64 + 4, 8, 384 + 5 * 64 + 60};
    const std::array<std::uint16_t, 3> opponent = {384 + 5 * 64 + 60, 384 + 48, 5 * 64 + 4};
    EXPECT_TRUE(std::equal(mover.begin(), mover.end(), features.mover.begin()));
    EXPECT_TRUE(std::equal(opponent.begin(), opponent.end(), features.opponent.begin()));
    EXPECT_EQ(features.bucket, 0);
    EXPECT_EQ(positionFeatures(position, 31).bucket, 1);
}

struct TargetCase {
    int whiteScore;
    int whiteResult;
    bool blackToMove;
    float lambda;
    float target;
};

// The target is the side to move's: a White win is a loss for Black to move, and White's
// +400 a score of -400 for Black, 1 / (1 + e) through the logistic curve.
TEST(FloatNetwork, TargetsAreTheSideToMoves) {
    const float up = 1.0f / (1.0f + std::exp(-1.0f));
    const TargetCase cases[] = {
        {0, 2, false, 1.0f, 1.0f},     {0, 2, true, 1.0f, 0.0f},        {0, 1, true, 1.0f, 0.5f},
        {400, 1, false, 0.0f, up},     {400, 1, true, 0.0f, 1.0f - up}, {400, 0, false, 0.5f, 0.5f * up},
        {-400, 0, true, 0.5f, 0.5f + 0.5f * up},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.whiteScore << " " << c.whiteResult << " " << c.blackToMove << " " << c.lambda);
        TrainingPosition position;
        position.score = c.whiteScore;
        position.result = c.whiteResult;
        position.blackToMove = c.blackToMove;
        EXPECT_NEAR(trainingTarget(position, c.lambda), c.target, 1e-6);
    }
}

// Every parameter's analytic derivative against a central difference of the mean loss, on a
// network whose accumulators reach both clipped ranges. A first-layer weight of a neuron that
// some accumulator holds within the step of an edge is left out: there the difference straddles
// a kink. Sizes off the vector width take the scalar tails.
TEST(FloatNetwork, GradientMatchesFiniteDifferences) {
    constexpr int Hidden = 11, Buckets = 3;
    constexpr float Step = 1e-3f, Lambda = 0.4f;
    FloatNetwork network = randomNetwork(Hidden, Buckets, 17);
    SplitMix random(23);
    for (std::size_t i = network.featureBiasesAt(); i < network.outputWeightsAt(); ++i)
        network.parameters[i] = 0.5f + 0.6f * random.symmetric();
    for (std::size_t i = network.outputWeightsAt(); i < network.size(); ++i) network.parameters[i] = random.symmetric();
    std::vector<TrainingPosition> positions = randomGamePositions(3, 30, 29, Labels::Material);
    positions.resize(12);

    std::vector<float> scratch(scratchFloats(Hidden));
    int below = 0, above = 0;
    std::vector<float> nearestEdge(Hidden, 1.0f);
    for (const TrainingPosition& position : positions) {
        forward(network, positionFeatures(position, Buckets), scratch.data());
        for (int j = 0; j < 2 * Hidden; ++j) {
            below += scratch[j] < 0;
            above += scratch[j] > 1;
            float& nearest = nearestEdge[j % Hidden];
            nearest = std::min({nearest, std::abs(scratch[j]), std::abs(scratch[j] - 1)});
        }
    }
    ASSERT_GT(below, 0);
    ASSERT_GT(above, 0);

    std::vector<float> gradient, unused;
    meanLossAndGradient(network, positions, Lambda, gradient);
    int checked = 0, skipped = 0;
    for (std::size_t i = 0; i < network.size(); ++i) {
        if (i < network.outputWeightsAt() && nearestEdge[i % Hidden] < 2 * Step) {
            ++skipped;
            continue;
        }
        const float kept = network.parameters[i], high = kept + Step, low = kept - Step;
        network.parameters[i] = high;
        const double up = meanLossAndGradient(network, positions, Lambda, unused);
        network.parameters[i] = low;
        const double down = meanLossAndGradient(network, positions, Lambda, unused);
        network.parameters[i] = kept;
        const double numeric = (up - down) / (static_cast<double>(high) - low);
        SCOPED_TRACE(i);
        ASSERT_NEAR(gradient[i], numeric, 2e-6 + 0.02 * std::abs(numeric));
        checked += gradient[i] != 0;
    }
    // Most rows are untouched, but most neurons and every output weight were checked.
    EXPECT_LT(skipped, static_cast<int>(network.outputWeightsAt()) / 3);
    EXPECT_GT(checked, 20 * Hidden);
}

// The clip keeps a quantized bias and 32 weights within 16 bits, and the output weights within
// the reader's bound for the shape.
TEST(FloatNetwork, ClipHoldsEveryParameterWithinItsLimit) {
    FloatNetwork network = randomNetwork(16, 2, 3);
    for (std::size_t i = 0; i < network.size(); ++i) network.parameters[i] = i % 2 == 0 ? 1000.0f : -1000.0f;
    clipNetwork(network);
    const float* const p = network.parameters.data();
    EXPECT_EQ(p[0], FeatureWeightLimit);
    EXPECT_EQ(p[network.featureBiasesAt() + 1], -FeatureWeightLimit);
    EXPECT_EQ(p[network.outputWeightsAt()], outputWeightLimit(16));
    EXPECT_EQ(p[network.outputBiasesAt() + 1], -OutputBiasLimit);
    EXPECT_EQ(outputWeightLimit(256), 1.0f);  // 64 at the file's unit of 64
}

}  // namespace
}  // namespace qev
