#include "tuning/NetworkTrainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "support/TrainingSets.h"
#include "tuning/NetworkQuantization.h"
#include "tuning/ParallelLoop.h"

namespace qev {
namespace {

using testing::Labels;
using testing::randomGamePositions;

std::string trainedBytes(const std::vector<TrainingPosition>& positions, TrainerSettings settings, int hidden, int buckets) {
    NetworkTrainer trainer(randomNetwork(hidden, buckets, settings.seed), settings, positions.size());
    for (int epoch = 0; epoch < settings.epochs; ++epoch) trainer.trainEpoch(positions);
    return networkBytes(quantizeNetwork(trainer.network()));
}

// The same seed gives the same file, on one thread or several; another seed another file.
TEST(NetworkTrainer, ASeedGivesTheSameNetworkOnAnyNumberOfThreads) {
    const std::vector<TrainingPosition> positions = randomGamePositions(6, 60, 1, Labels::Material);
    TrainerSettings settings;
    settings.epochs = 2;
    settings.batch = 100;  // not a multiple of the slices: some hold one position more
    settings.rate = 0.01f;
    settings.threads = 1;
    const std::string once = trainedBytes(positions, settings, 16, 2);
    EXPECT_EQ(trainedBytes(positions, settings, 16, 2), once);
    settings.threads = 3;
    EXPECT_EQ(trainedBytes(positions, settings, 16, 2), once);
    settings.seed = 2;
    EXPECT_NE(trainedBytes(positions, settings, 16, 2), once);
}

// Adam's first step moves each weight by the rate against the sign of its gradient: the batch's
// sliced, threaded sum is the gradient of the definition, and a weight without one stays put.
TEST(NetworkTrainer, TheFirstStepFollowsTheGradient) {
    const std::vector<TrainingPosition> positions = randomGamePositions(2, 50, 4, Labels::Material);
    const FloatNetwork start = randomNetwork(9, 2, 6);
    TrainerSettings settings;
    settings.epochs = 1;
    settings.batch = static_cast<int>(positions.size());
    settings.rate = 1e-3f;
    settings.threads = 4;
    std::vector<float> gradient;
    meanLossAndGradient(start, positions, settings.lambda, gradient);
    NetworkTrainer trainer(start, settings, positions.size());
    trainer.trainEpoch(positions);
    int moved = 0;
    for (std::size_t i = 0; i < start.size(); ++i) {
        const float step = trainer.network().parameters[i] - start.parameters[i];
        SCOPED_TRACE(i);
        if (gradient[i] == 0) {
            ASSERT_EQ(step, 0.0f);
            continue;
        }
        // Adam's epsilon shortens the step only where the gradient is as small.
        if (std::abs(gradient[i]) < 1e-6f) continue;
        ASSERT_NEAR(step, gradient[i] > 0 ? -settings.rate : settings.rate, 2e-5f);
        ++moved;
    }
    EXPECT_GT(moved, 100);
}

// Positions scored by their material: the network learns it, and the held-out games' loss falls
// far below the start's.
TEST(NetworkTrainer, ValidationLossFallsOnALearnableSet) {
    std::vector<std::vector<TrainingPosition>> files{randomGamePositions(400, 70, 8, Labels::Material)};
    const TrainingSplit split = splitByGame(files, 0.2, 8);
    ASSERT_EQ(split.validationGames, 80u);
    TrainerSettings settings;
    settings.epochs = 8;
    settings.batch = 128;
    settings.rate = 0.01f;
    settings.lambda = 0.0f;
    settings.threads = 2;
    NetworkTrainer trainer(randomNetwork(16, 1, 3), settings, split.training.size());
    const double before = trainer.loss(split.validation);
    double trainingLoss = 1;
    for (int epoch = 0; epoch < settings.epochs; ++epoch) trainingLoss = trainer.trainEpoch(split.training);
    const double after = trainer.loss(split.validation);
    EXPECT_LT(after, 0.25 * before) << before << " to " << after << ", training " << trainingLoss;
    EXPECT_LT(trainingLoss, 0.25 * before);
    EXPECT_LT(trainer.rate(), 0.02f * settings.rate);  // near the cosine's end

    // The quantized network scores these positions as the float one does, within a few centipawns.
    const QuantizationReport report = trainer.compare(quantizeNetwork(trainer.network()), split.validation);
    EXPECT_DOUBLE_EQ(report.floatLoss, after);
    EXPECT_LT(report.meanDifference, 8.0);
    EXPECT_LT(report.maxDifference, 40.0);
    EXPECT_LT(std::abs(report.quantizedLoss - after), 0.1 * after);
}

// A rate far too large drives weights to their limits; the clipped network's file still reads.
TEST(NetworkTrainer, ClippingKeepsTheFileReadableAtALargeRate) {
    const std::vector<TrainingPosition> positions = randomGamePositions(10, 80, 2, Labels::Material);
    TrainerSettings settings;
    settings.epochs = 3;
    settings.batch = 64;
    settings.rate = 2.0f;
    settings.threads = 2;
    NetworkTrainer trainer(randomNetwork(32, 2, 9), settings, positions.size());
    for (int epoch = 0; epoch < settings.epochs; ++epoch) trainer.trainEpoch(positions);
    const NetworkWeights quantized = quantizeNetwork(trainer.network());
    int atFeatureLimit = 0, atOutputLimit = 0;
    for (const auto w : quantized.featureWeights) atFeatureLimit += std::abs(w) == QuantizedFeatureLimit;
    for (const auto w : quantized.outputWeights) atOutputLimit += std::abs(w) == maxOutputWeight(32, TrainedActivationScale);
    EXPECT_GT(atFeatureLimit, 32);
    EXPECT_GT(atOutputLimit, 0);
    NetworkWeights read;
    std::string error;
    EXPECT_TRUE(readNetwork(networkBytes(quantized), "trained", read, error)) << error;
}

// A held-out position's game: its file (the second's scores are offset) and its number.
std::set<std::pair<bool, std::uint32_t>> gamesOf(const std::vector<TrainingPosition>& positions) {
    std::set<std::pair<bool, std::uint32_t>> games;
    for (const TrainingPosition& position : positions) games.insert({position.score >= 10000, position.game});
    return games;
}

// Whole games go one way, a file's game numbers apart from another's; the share rounds to games,
// and the seed chooses them.
TEST(NetworkTrainer, SplitHoldsOutWholeGames) {
    std::vector<std::vector<TrainingPosition>> files{randomGamePositions(5, 30, 1, Labels::Random),
                                                     randomGamePositions(5, 30, 2, Labels::Random)};
    for (TrainingPosition& position : files[1]) position.score += 20000;
    const std::size_t total = files[0].size() + files[1].size();
    const std::pair<double, std::size_t> cases[] = {{0.0, 0}, {0.25, 3}, {0.5, 5}, {1.0, 10}};
    for (const auto& [share, heldOut] : cases) {
        SCOPED_TRACE(share);
        auto copy = files;
        const TrainingSplit split = splitByGame(copy, share, 4);
        EXPECT_TRUE(copy[0].empty() && copy[1].empty());
        EXPECT_EQ(split.games, 10u);
        EXPECT_EQ(split.validationGames, heldOut);
        EXPECT_EQ(split.training.size() + split.validation.size(), total);
        const auto held = gamesOf(split.validation), trained = gamesOf(split.training);
        EXPECT_EQ(held.size(), heldOut);
        EXPECT_EQ(trained.size(), 10 - heldOut);
        for (const auto& game : held) EXPECT_EQ(trained.count(game), 0u);
        copy = files;
        EXPECT_EQ(gamesOf(splitByGame(copy, share, 4).validation), held);
    }
    std::set<std::set<std::pair<bool, std::uint32_t>>> choices;
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        auto copy = files;
        choices.insert(gamesOf(splitByGame(copy, 0.5, seed).validation));
    }
    EXPECT_GT(choices.size(), 1u);
}

// Every item runs once, on one thread or several, loop after loop.
TEST(ParallelLoop, RunsEveryItemOnce) {
    for (const int threads : {1, 3}) {
        ParallelLoop loop(threads);
        for (const int items : {0, 1, 7, 200}) {
            std::vector<int> runs(items), onThread(items, -1);
            loop.run(items, [&](int item, int thread) {
                ++runs[item];
                onThread[item] = thread;
            });
            for (int i = 0; i < items; ++i) {
                EXPECT_EQ(runs[i], 1);
                EXPECT_TRUE(onThread[i] >= 0 && onThread[i] < threads);
            }
        }
    }
}

}  // namespace
}  // namespace qev
