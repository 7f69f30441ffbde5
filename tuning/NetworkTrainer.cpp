/*
 * Splits positions into training and validation games, then fits the network batch by batch and
 * measures it. In each batch trainBatch fills the slices' gradients in parallel, and step then
 * sums them over disjoint parameter blocks and hands each block to adam. Work is divided by slice
 * or block number, never by thread, and partial sums are merged in that number's order, because
 * float addition depends on order. The scratch buffers belong to threads and carry nothing from
 * one item to the next.
 */
#include "tuning/NetworkTrainer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>

#include "tuning/NetworkQuantization.h"
#include "tuning/ParallelLoop.h"
#include "board/SplitMix.h"

namespace qev {

namespace {

// Adam's usual constants: they suit sparse, noisy gradients like these.
constexpr float Beta1 = 0.9f, Beta2 = 0.999f, Epsilon = 1e-8f;
// The rate ends at this share of its start.
constexpr double FinalRateShare = 0.01;
// The first layer's rows a block of the gradient's sum takes; the rest of the parameters is one
// more block.
constexpr int RowsPerBlock = 8;
// Rounded up, so the last block may hold fewer rows; step cuts its end at NetworkInputs.
constexpr int RowBlocks = (NetworkInputs + RowsPerBlock - 1) / RowsPerBlock;
// Positions a thread evaluates at a time when measuring a set.
constexpr std::size_t MeasureBlock = 4096;

// A generator's seed of its own for each use of the run's seed.
std::uint64_t derivedSeed(std::uint64_t seed, std::uint64_t use) { return SplitMix(seed ^ (use * 0xd1342543de82ef95ULL)).next(); }
enum SeedUse : std::uint64_t { SplitUse = 1, EpochUse = 2 };

}  // namespace

// The held-out count is rounded to whole games: a share of 0.1 of 25 games is 2.5, which gives 3.
TrainingSplit splitByGame(std::vector<std::vector<TrainingPosition>>& files, double share, std::uint64_t seed) {
    // A game's key: its file in the high half, its number in the low.
    std::vector<std::uint64_t> keys;
    for (std::size_t f = 0; f < files.size(); ++f)
        for (const TrainingPosition& position : files[f]) keys.push_back((static_cast<std::uint64_t>(f) << 32) | position.game);
    // Sorting and removing duplicates leaves one key per game, so a long game is no likelier to be
    // drawn than a short one, and the order of positions within a file has no effect on the draw.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    TrainingSplit split;
    split.games = keys.size();
    split.validationGames = static_cast<std::size_t>(std::llround(share * static_cast<double>(keys.size())));
    SplitMix random(derivedSeed(seed, SplitUse));
    for (std::size_t i = keys.size(); i > 1; --i) std::swap(keys[i - 1], keys[random.below(i)]);
    keys.resize(split.validationGames);
    // The shuffle broke the order that binary_search below relies on.
    std::sort(keys.begin(), keys.end());
    for (std::size_t f = 0; f < files.size(); ++f) {
        for (const TrainingPosition& position : files[f]) {
            const std::uint64_t key = (static_cast<std::uint64_t>(f) << 32) | position.game;
            (std::binary_search(keys.begin(), keys.end(), key) ? split.validation : split.training).push_back(position);
        }
        // Swapping with an empty vector releases the memory at once; clear() would keep the
        // capacity.
        std::vector<TrainingPosition>().swap(files[f]);
    }
    return split;
}

NetworkTrainer::NetworkTrainer(FloatNetwork start, const TrainerSettings& settings, std::size_t trainingPositions)
    : network_(std::move(start)), settings_(settings), threads_(std::make_unique<ParallelLoop>(settings.threads)) {
    assert(settings.batch > 0 && settings.epochs >= 0);
    // Rounded up to count a short last batch: 100001 positions in batches of 16384 make 7 steps an
    // epoch, 70 over 10 epochs.
    const auto batches = static_cast<std::int64_t>((trainingPositions + settings.batch - 1) / settings.batch);
    // At least 1, since rateAt divides by it even when there are no positions or epochs.
    totalSteps_ = std::max<std::int64_t>(1, batches * settings.epochs);
    moments_.assign(network_.size(), 0.0f);
    squares_.assign(network_.size(), 0.0f);
    slices_.resize(SliceCount);
    for (Slice& slice : slices_) {
        slice.gradient.assign(network_.size(), 0.0f);
        slice.touchedRows.assign(NetworkInputs, 0);
    }
    const std::size_t tail = network_.size() - network_.featureBiasesAt();
    // The room after the passes' floats must hold the larger of the two kinds of block: a group of
    // feature rows, or the tail with all biases and output weights.
    const std::size_t blockSums = std::max(static_cast<std::size_t>(RowsPerBlock) * network_.hidden, tail);
    scratch_.assign(threads_->threads(), std::vector<float>(scratchFloats(network_.hidden) + blockSums));
    order_.resize(trainingPositions);
}

// Defined here because ParallelLoop is only declared in the header, and unique_ptr needs the
// complete type to delete it.
NetworkTrainer::~NetworkTrainer() = default;

// For a start of 0.001 the rate is 0.001 at step 0, 0.000505 halfway and 0.00001 at the end, where
// it stays for any later step.
float NetworkTrainer::rateAt(std::int64_t step) const {
    const double progress = static_cast<double>(step) / static_cast<double>(totalSteps_);
    const double cosine = 0.5 * (1.0 + std::cos(std::numbers::pi * std::min(progress, 1.0)));
    return static_cast<float>(settings_.rate * (FinalRateShare + (1.0 - FinalRateShare) * cosine));
}

double NetworkTrainer::trainEpoch(const std::vector<TrainingPosition>& positions) {
    assert(positions.size() == order_.size());
    // Refilled each time, so the order follows from the seed and epoch number alone and not from
    // the previous epoch's shuffle.
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<std::uint32_t>(i);
    // Epochs use the values 2, 18, 34 and so on, which never meet SplitUse.
    SplitMix random(derivedSeed(settings_.seed, EpochUse + 16 * static_cast<std::uint64_t>(epochs_)));
    for (std::size_t i = order_.size(); i > 1; --i) std::swap(order_[i - 1], order_[random.below(i)]);
    double loss = 0;
    for (std::size_t at = 0; at < order_.size(); at += settings_.batch) {
        const std::size_t count = std::min<std::size_t>(settings_.batch, order_.size() - at);
        trainBatch(positions, order_.data() + at, count);
        double batchLoss = 0;
        // Read before the next batch, which resets each slice's loss.
        for (const Slice& slice : slices_) batchLoss += slice.loss;
        loss += batchLoss;
    }
    ++epochs_;
    // Divided by positions, not batches, so a short last batch weighs only as much as it holds.
    return order_.empty() ? 0 : loss / static_cast<double>(order_.size());
}

void NetworkTrainer::trainBatch(const std::vector<TrainingPosition>& positions, const std::uint32_t* order,
                                std::size_t count) {
    threads_->run(SliceCount, [&](int s, int thread) {
        Slice& slice = slices_[s];
        float* const scratch = scratch_[thread].data();
        slice.loss = 0;
        // Neighbouring slices share their border, so each position falls in exactly one: of 100
        // positions slice 0 takes 0 to 2 and slice 31 takes 96 to 99. With fewer than 32 positions
        // some slices stay empty.
        for (std::size_t i = count * s / SliceCount; i < count * (s + 1) / SliceCount; ++i) {
            const TrainingPosition& position = positions[order[i]];
            const PositionFeatures features = positionFeatures(position, network_.buckets);
            const float output = forward(network_, features, scratch);
            const PositionLoss error = positionLoss(output, trainingTarget(position, settings_.lambda));
            slice.loss += error.loss;
            // Must follow the forward pass of the same position, as both work in the same scratch.
            backward(network_, features, scratch, error.outputGradient, slice.gradient.data(), slice.touchedRows.data());
        }
    });
    step(count);
}

// Sums the slices' gradients in slice order, block by block on any thread, clearing them for
// the next batch, and steps each block's parameters at once.
void NetworkTrainer::step(std::size_t count) {
    // The rate is taken before the count goes up, so the first step uses the full starting rate,
    // while adam sees steps_ at 1; at 0 its corrections would divide by zero.
    const float rate = rateAt(steps_);
    ++steps_;
    // Turns the summed gradient into a mean over the positions actually in this batch.
    const float gradientScale = 1.0f / static_cast<float>(count);
    const int hidden = network_.hidden;
    // Each block covers its own range of parameters, moments, gradients and row flags, so the
    // threads need no lock.
    threads_->run(RowBlocks + 1, [&](int block, int thread) {
        float* const sums = scratch_[thread].data() + scratchFloats(hidden);
        if (block < RowBlocks) {
            const int first = block * RowsPerBlock, end = std::min(first + RowsPerBlock, NetworkInputs);
            const std::size_t from = static_cast<std::size_t>(first) * hidden, to = static_cast<std::size_t>(end) * hidden;
            std::fill(sums, sums + (to - from), 0.0f);
            for (Slice& slice : slices_)
                for (int row = first; row < end; ++row) {
                    // Most of the saving for sparse inputs is here. It relies on backward flagging
                    // each row it adds to: an unflagged row would be neither summed nor cleared.
                    if (slice.touchedRows[row] == 0) continue;
                    slice.touchedRows[row] = 0;
                    float* const gradient = slice.gradient.data() + static_cast<std::size_t>(row) * hidden;
                    float* const into = sums + static_cast<std::size_t>(row - first) * hidden;
                    for (int j = 0; j < hidden; ++j) into[j] += gradient[j];
                    std::fill(gradient, gradient + hidden, 0.0f);
                }
            // Rows without a gradient are stepped too, since their moments still decay and move
            // the weights.
            adam(from, to, sums, gradientScale, rate);
            return;
        }
        const std::size_t from = network_.featureBiasesAt(), to = network_.size();
        std::fill(sums, sums + (to - from), 0.0f);
        for (Slice& slice : slices_) {
            float* const gradient = slice.gradient.data();
            for (std::size_t i = from; i < to; ++i) sums[i - from] += gradient[i];
            std::fill(gradient + from, gradient + to, 0.0f);
        }
        adam(from, to, sums, gradientScale, rate);
    });
}

// The moments start at zero, and the corrections undo that bias. At step 1 moments_ is 0.1 g and
// is multiplied by 10, squares_ is 0.001 g * g and is multiplied by 1000, so the parameter moves
// by about the rate whatever the size of g. Epsilon makes a parameter that has had no gradient
// move by 0 instead of dividing 0 by 0.
void NetworkTrainer::adam(std::size_t from, std::size_t to, const float* sums, float gradientScale, float rate) {
    const float firstCorrection = 1.0f / (1.0f - static_cast<float>(std::pow(Beta1, static_cast<double>(steps_))));
    const float secondCorrection = 1.0f / (1.0f - static_cast<float>(std::pow(Beta2, static_cast<double>(steps_))));
    float* const p = network_.parameters.data();
    for (std::size_t i = from; i < to; ++i) {
        const float g = sums[i - from] * gradientScale;
        moments_[i] = Beta1 * moments_[i] + (1.0f - Beta1) * g;
        squares_[i] = Beta2 * squares_[i] + (1.0f - Beta2) * g * g;
        const float moved = p[i] - rate * (moments_[i] * firstCorrection) /
                                       (std::sqrt(squares_[i] * secondCorrection) + Epsilon);
        // Clamped after each step, so the network stays within the limits quantization needs at
        // any moment, not just after training.
        const float limit = parameterLimit(network_, i);
        p[i] = std::clamp(moved, -limit, limit);
    }
}

double NetworkTrainer::loss(const std::vector<TrainingPosition>& positions) {
    // Default weights are to have hidden 0, which makes compare skip the integer half.
    return compare(NetworkWeights(), positions).floatLoss;
}

QuantizationReport NetworkTrainer::compare(const NetworkWeights& quantized, const std::vector<TrainingPosition>& positions) {
    const bool withQuantized = quantized.hidden > 0;
    const int blocks = static_cast<int>((positions.size() + MeasureBlock - 1) / MeasureBlock);
    // One report per block, written only by the thread that has the block, so no lock is needed.
    std::vector<QuantizationReport> blockReports(blocks);
    threads_->run(blocks, [&](int block, int thread) {
        QuantizationReport& sums = blockReports[block];
        float* const scratch = scratch_[thread].data();
        // 10000 positions make 3 blocks, the last from 8192 to 9999.
        const std::size_t end = std::min(positions.size(), (block + 1) * MeasureBlock);
        for (std::size_t i = block * MeasureBlock; i < end; ++i) {
            const PositionFeatures features = positionFeatures(positions[i], network_.buckets);
            const float output = forward(network_, features, scratch);
            const float target = trainingTarget(positions[i], settings_.lambda);
            sums.floatLoss += positionLoss(output, target).loss;
            if (!withQuantized) continue;
            const int score = quantizedScore(quantized, features);
            // The integer score goes back to the network's output scale, so both losses are
            // measured against the same target.
            const float predicted = sigmoid(static_cast<float>(score) / ScoreScale);
            sums.quantizedLoss += (predicted - target) * (predicted - target);
            // The float side is not rounded, so the truncation inside quantizedScore counts as
            // difference too.
            const double difference = std::abs(static_cast<double>(output) * TrainedOutputScale - score);
            sums.meanDifference += difference;
            sums.maxDifference = std::max(sums.maxDifference, difference);
        }
    });
    QuantizationReport report;
    for (const QuantizationReport& sums : blockReports) {
        report.floatLoss += sums.floatLoss;
        report.quantizedLoss += sums.quantizedLoss;
        report.meanDifference += sums.meanDifference;
        report.maxDifference = std::max(report.maxDifference, sums.maxDifference);
    }
    // An empty set reports zeros rather than 0 / 0.
    if (!positions.empty()) {
        const double count = static_cast<double>(positions.size());
        report.floatLoss /= count;
        report.quantizedLoss /= count;
        report.meanDifference /= count;
    }
    return report;
}

}  // namespace qev
