#pragma once
// Trains the float network on positions: mini-batches under Adam, the rate falling along a
// cosine, every batch split into fixed slices whose gradients are summed in slice order, so a
// seed gives the same network, bit for bit, on any number of threads.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tuning/FloatNetwork.h"
#include "tuning/TrainingData.h"

namespace qev {

class ParallelLoop;

struct TrainerSettings {
    int epochs = 10;
    int batch = 16384;
    float rate = 0.001f;
    // A quarter of the target from the result: the search's score says more about one position,
    // while the result, shared by every position of its game, corrects what the search misjudges.
    float lambda = 0.25f;
    std::uint64_t seed = 1;
    int threads = 1;
};

// The positions to train on and those held out, whole games apart: positions of one game
// resemble each other, so a held-out position whose game is trained on would flatter the net.
struct TrainingSplit {
    std::vector<TrainingPosition> training, validation;
    std::size_t games = 0, validationGames = 0;
};
// A game is a file's positions of one game number; share of them, rounded, held out, chosen by a
// shuffle of the seed. Empties files as it goes, so the positions are never held twice.
TrainingSplit splitByGame(std::vector<std::vector<TrainingPosition>>& files, double share, std::uint64_t seed);

// The float network against its quantized file on a set of positions.
struct QuantizationReport {
    double floatLoss = 0;
    double quantizedLoss = 0;
    double meanDifference = 0;  // centipawns, absolute
    double maxDifference = 0;
};

class NetworkTrainer {
public:
    // The number of training positions sets the schedule: the rate falls over every batch of
    // every epoch..
    NetworkTrainer(FloatNetwork start, const TrainerSettings& settings, std::size_t trainingPositions);
    virtual ~NetworkTrainer();
    NetworkTrainer(const NetworkTrainer&) = delete;
    NetworkTrainer& operator=(const NetworkTrainer&) = delete;

    // The next epoch over positions (the count given at construction) in an order shuffled by the
    // seed and the epoch's number; the mean loss of its batches, each taken before its step.
    double trainEpoch(const std::vector<TrainingPosition>& positions);
    // The mean loss of the float network on positions.
    double loss(const std::vector<TrainingPosition>& positions);
    QuantizationReport compare(const NetworkWeights& quantized, const std::vector<TrainingPosition>& positions);

    const FloatNetwork& network() const { return network_; }
    int epochsDone() const { return epochs_; }
    // The rate of the last step taken (the first's before any).
    float rate() const { return rateAt(steps_ == 0 ? 0 : steps_ - 1); }

    // Slices a batch is cut into, whatever the threads: the unit of the gradient's sum.
    static constexpr int SliceCount = 32;

private:
    struct Slice {
        std::vector<float> gradient;
        std::vector<std::uint8_t> touchedRows;
        double loss = 0;
    };

    float rateAt(std::int64_t step) const;
    void trainBatch(const std::vector<TrainingPosition>& positions, const std::uint32_t* order, std::size_t count);
    void step(std::size_t count);
    void adam(std::size_t from, std::size_t to, const float* sums, float gradientScale, float rate);

    FloatNetwork network_;
    TrainerSettings settings_;
    std::int64_t totalSteps_;
    std::int64_t steps_ = 0;
    int epochs_ = 0;
    std::vector<float> moments_, squares_;  // Adam's, parameter by parameter
    std::vector<Slice> slices_;
    std::vector<std::vector<float>> scratch_;  // a thread's: a position's passes, then a block's sums
    std::vector<std::uint32_t> order_;
    std::unique_ptr<ParallelLoop> threads_;
};

}  // namespace qev
