/*
 * Fits evaluation weights by gradient descent on a linear model that is measured from the
 * evaluation itself. The constructor probes each position with one weight switched on at a time
 * and stores the nonzero responses in flat arrays shared by the later methods. modelScore rebuilds
 * a score from these arrays, and error, fitK and tune work on them without touching a board.
 * evaluationError goes back to the positions and the real evaluation, which shows how well the
 * model agrees with it. The K passed to tune stays fixed during the fit, so it has to be chosen
 * beforehand, for example with fitK.
 */
#include "tuning/TaperedTuner.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

#include "board/Board.h"
#include "eval/Evaluation.h"
#include "tuning/PositionTuner.h"

namespace qev {

namespace {

// Each weight's term is read as the change that this value makes: large enough that the
// truncations of the king's scaling and halved shield files hardly show.
constexpr int ProbeValue = 64;
// The probes skip this weight number, so it has no terms in the model and the positions give its
// two values no gradient in tune.
constexpr int KingWeight = 5;
constexpr double Ln10 = 2.302585092994046;

// All weights zero but the numbered one (both halves), or none with -1.
TaperedWeights probeWeights(int weightNumber) {
    // Value 2w is the middlegame half of weight w and 2w + 1 its endgame half. With both halves
    // equal, the blend is the same at every phase, so the response shows the term's count alone.
    TaperedWeights weights;
    for (int number = 0; number < TaperedCount; ++number) weights.setValueUnclamped(number, 0);
    if (weightNumber >= 0) {
        weights.setValueUnclamped(2 * weightNumber, ProbeValue);
        weights.setValueUnclamped(2 * weightNumber + 1, ProbeValue);
    }
    return weights;
}

// The output of one worker, which it fills without locks. The sizes hold the number of terms of
// each position, and the weight and count arrays hold those terms end to end.
struct PartCounts {
    std::vector<std::uint32_t> sizes;
    std::vector<std::uint8_t> weight;
    std::vector<float> count;
    std::vector<float> constant, phase;
};

// The evaluation scores from the side to move, while the labels and the model are White's, so the
// sign is turned when Black is to move.
int whiteScore(Evaluation& evaluation, Board& board) {
    const int score = evaluation.evaluateTapered(board);
    return board.sideToMove == White ? score : -score;
}

void readCounts(const std::vector<TuningPosition>& positions, std::size_t begin, std::size_t end, Board* board,
                PartCounts& out) {
    const EvaluationParameters designed;  // the switches' and the scaling's piece values
    // The baseline has all weights at zero; what it still scores is the constant part, which is
    // subtracted from each probe's score.
    auto base = std::make_unique<Evaluation>(designed, probeWeights(-1));
    std::vector<std::unique_ptr<Evaluation>> probes;
    for (int w = 0; w < WeightCount; ++w) probes.push_back(std::make_unique<Evaluation>(designed, probeWeights(w)));
    for (std::size_t i = begin; i < end; ++i) {
        placePosition(*board, positions[i]);
        const int constant = whiteScore(*base, *board);
        std::uint32_t terms = 0;
        for (int w = 0; w < WeightCount; ++w) {
            if (w == KingWeight) continue;
            const int change = whiteScore(*probes[w], *board) - constant;
            // Weights without effect on the position are not stored, which keeps the arrays short.
            // A change of 128 is stored as a count of 2, and one of -64 as -1.
            if (change == 0) continue;
            out.weight.push_back(static_cast<std::uint8_t>(w));
            out.count.push_back(static_cast<float>(change) / ProbeValue);
            ++terms;
        }
        out.sizes.push_back(terms);
        out.constant.push_back(static_cast<float>(constant));
        out.phase.push_back(static_cast<float>(Evaluation::phaseOf(buildMasks(*board))));
    }
}

double sigmoid(double k, double score) { return 1.0 / (1.0 + std::exp(-k * score * Ln10 / 400.0)); }

void valuesOf(const TaperedWeights& weights, double values[TaperedCount]) {
    for (int number = 0; number < TaperedCount; ++number) values[number] = weights.value(number);
}

}  // namespace

std::vector<std::string> taperedWeightsAtBounds(const TaperedWeights& weights) {
    std::vector<std::string> notes;
    for (int number = 0; number < TaperedCount; ++number) {
        const WeightRange range = TaperedWeights::range(number);
        const int value = weights.value(number);
        // A weight whose range is a single value is fixed and would otherwise be reported each
        // time.
        if (range.low == range.high || (value != range.low && value != range.high)) continue;
        notes.push_back(std::string(TaperedWeights::name(number)) + (number % 2 == 0 ? " (middlegame)" : " (endgame)") +
                        " ends at " + std::to_string(value) + ", the " + (value == range.low ? "low" : "high") +
                        " end of its range " + std::to_string(range.low) + " to " + std::to_string(range.high));
    }
    return notes;
}

// The positions are held by reference and read again by evaluationError, so the caller's vector
// must outlive the tuner and keep its contents. The thread count is raised to at least 1 in the
// member, which is why the body reads this->threads and not the parameter.
TaperedTuner::TaperedTuner(const std::vector<TuningPosition>& positions, int threads)
    : positions(positions), threads(std::max(1, threads)) {
    const std::size_t count = positions.size();
    // No more parts than positions, but at least one. Ten positions in four parts are cut at 0, 2,
    // 5, 7 and 10, so the shares meet without gaps or overlaps.
    const std::size_t parts = std::max<std::size_t>(1, std::min<std::size_t>(static_cast<std::size_t>(this->threads), count));
    std::vector<PartCounts> counts(parts);
    // Made here: a new board draws its keys from the process-wide generator, which no two
    // threads may draw from at once.
    std::vector<std::unique_ptr<Board>> boards;
    for (std::size_t part = 0; part < parts; ++part) boards.push_back(std::make_unique<Board>());
    std::vector<std::thread> workers;
    for (std::size_t part = 0; part < parts; ++part)
        workers.emplace_back([&, part] {
            readCounts(positions, count * part / parts, count * (part + 1) / parts, boards[part].get(), counts[part]);
        });
    for (std::thread& worker : workers) worker.join();
    // There is one offset more than there are positions, so that offsets[i + 1] exists for the
    // last one. Sizes of 3, 0 and 2 give 0, 3, 3, 5, where the middle position has an empty span.
    offsets.push_back(0);
    // The parts are joined in the order of their shares, not in the order the threads finished, so
    // that entry i of each array belongs to position i and its label.
    for (const PartCounts& part : counts) {
        for (const std::uint32_t size : part.sizes) offsets.push_back(offsets.back() + size);
        termWeight.insert(termWeight.end(), part.weight.begin(), part.weight.end());
        termCount.insert(termCount.end(), part.count.begin(), part.count.end());
        constants.insert(constants.end(), part.constant.begin(), part.constant.end());
        phases.insert(phases.end(), part.phase.begin(), part.phase.end());
    }
    for (const TuningPosition& position : positions) labels.push_back(position.result);
}

// The calling thread does part 0 itself and the others get a thread each. Part numbers stay below
// the thread count, so callers can size their per-part arrays by it. The work runs concurrently
// and must write only to its own part's slot. Without positions it is still called once, with an
// empty range.
void TaperedTuner::forEachPart(const std::function<void(std::size_t, std::size_t, int)>& work) const {
    const std::size_t count = size();
    const int parts = static_cast<int>(std::max<std::size_t>(1, std::min<std::size_t>(static_cast<std::size_t>(threads), count)));
    std::vector<std::thread> workers;
    for (int part = 1; part < parts; ++part)
        workers.emplace_back([&, part] { work(count * part / parts, count * (part + 1) / parts, part); });
    work(0, count / parts, 0);
    for (std::thread& worker : workers) worker.join();
}

// The values alternate middlegame and endgame, as in TaperedWeights. The two sums are blended by
// the phase: at half of FullPhase, sums of 40 and 20 add 30 to the constant.
double TaperedTuner::modelScore(std::size_t i, const double values[TaperedCount]) const {
    double middlegame = 0, endgame = 0;
    for (std::uint32_t t = offsets[i]; t < offsets[i + 1]; ++t) {
        middlegame += termCount[t] * values[2 * termWeight[t]];
        endgame += termCount[t] * values[2 * termWeight[t] + 1];
    }
    return constants[i] + (middlegame * phases[i] + endgame * (FullPhase - phases[i])) / FullPhase;
}

double TaperedTuner::error(const TaperedWeights& weights, double k) const {
    double values[TaperedCount];
    valuesOf(weights, values);
    // Slots of threads that get no part stay zero and do not disturb the total. Another thread
    // count groups the additions differently and may change the last digits.
    std::vector<double> sums(static_cast<std::size_t>(threads), 0.0);
    forEachPart([&](std::size_t begin, std::size_t end, int part) {
        double sum = 0;
        for (std::size_t i = begin; i < end; ++i) {
            const double difference = labels[i] - sigmoid(k, modelScore(i, values));
            sum += difference * difference;
        }
        sums[static_cast<std::size_t>(part)] = sum;
    });
    double total = 0;
    for (const double sum : sums) total += sum;  // in a fixed order: the same on every run
    return size() == 0 ? 0 : total / static_cast<double>(size());
}

double TaperedTuner::evaluationError(const TaperedWeights& weights, double k) const {
    std::vector<double> sums(static_cast<std::size_t>(threads), 0.0);
    std::vector<std::unique_ptr<Board>> boards;  // made here, as the constructor's are
    for (int part = 0; part < threads; ++part) boards.push_back(std::make_unique<Board>());
    forEachPart([&](std::size_t begin, std::size_t end, int part) {
        Board* const board = boards[static_cast<std::size_t>(part)].get();
        // Each part has its own evaluation and board, as both are used by one thread at a time.
        // The default parameters are those the counts were read with, which keeps the result
        // comparable with error.
        auto evaluation = std::make_unique<Evaluation>(EvaluationParameters(), weights);
        double sum = 0;
        for (std::size_t i = begin; i < end; ++i) {
            placePosition(*board, positions[i]);
            const int score = evaluation->evaluateTapered(*board);
            const double difference = labels[i] - expectedScore(k, board->sideToMove == White ? score : -score);
            sum += difference * difference;
        }
        sums[static_cast<std::size_t>(part)] = sum;
    });
    double total = 0;
    for (const double sum : sums) total += sum;
    return size() == 0 ? 0 : total / static_cast<double>(size());
}

// A golden-section search, which relies on the error having a single minimum in the interval. The
// first two trial points are about 1.94 and 3.11, and the side beyond the worse one is cut off.
// Each round keeps 0.618 of the interval, so 18 rounds, with two passes over the positions each,
// bring 4.95 below 0.001. Equal errors raise the low end, so without positions the result ends up
// near 5.
double TaperedTuner::fitK(const TaperedWeights& weights) const {
    double low = 0.05, high = 5.0;
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    while (high - low > 0.001) {
        const double a = high - ratio * (high - low), b = low + ratio * (high - low);
        if (error(weights, a) < error(weights, b))
            high = b;
        else
            low = a;
    }
    return (low + high) / 2;
}

TaperedWeights TaperedTuner::tune(const TaperedWeights& start, double k, const Options& options,
                                  const std::function<void(const Progress&)>& progress,
                                  const std::function<bool()>& stop) const {
    // The values stay fractional through all steps and are rounded only at the end; otherwise
    // changes of less than half a point would be lost. The second copy is the anchor of the pull.
    double values[TaperedCount], first[TaperedCount];
    valuesOf(start, values);
    valuesOf(start, first);
    // Adam's running means of the gradient and of its square.
    double mean[TaperedCount] = {}, square[TaperedCount] = {};
    constexpr double Beta1 = 0.9, Beta2 = 0.999, Epsilon = 1e-12;
    // At least 1, so that an empty set of positions does not divide by zero.
    const double n = static_cast<double>(std::max<std::size_t>(1, size()));
    std::vector<std::vector<double>> partGradients(static_cast<std::size_t>(threads), std::vector<double>(TaperedCount));
    std::vector<double> partErrors(static_cast<std::size_t>(threads));
    for (int step = 1; step <= options.steps; ++step) {
        // Stopping keeps the values of the last complete step, which are rounded and returned as
        // usual.
        if (stop && stop()) break;
        forEachPart([&](std::size_t begin, std::size_t end, int part) {
            std::vector<double>& gradient = partGradients[static_cast<std::size_t>(part)];
            // The buffers are reused from step to step and would otherwise add up old gradients.
            std::fill(gradient.begin(), gradient.end(), 0.0);
            double sum = 0;
            for (std::size_t i = begin; i < end; ++i) {
                const double s = sigmoid(k, modelScore(i, values));
                const double difference = labels[i] - s;
                sum += difference * difference;
                // d(error)/d(score), then split between the halves by the phase.
                const double slope = -2.0 * difference * s * (1.0 - s) * k * Ln10 / 400.0;
                // The same split as in modelScore; the endgame share is what the middlegame share
                // leaves. The values are only read here and change after all parts have finished.
                const double middle = slope * phases[i] / FullPhase, late = slope - middle;
                for (std::uint32_t t = offsets[i]; t < offsets[i + 1]; ++t) {
                    gradient[2 * termWeight[t]] += middle * termCount[t];
                    gradient[2 * termWeight[t] + 1] += late * termCount[t];
                }
            }
            partErrors[static_cast<std::size_t>(part)] = sum;
        });
        double total = 0;
        for (const double e : partErrors) total += e;
        // The rate falls slowly with the steps: at step 600 the root is 2, so a starting rate of
        // 2.0 has become 1.0.
        const double rate = options.learningRate / std::sqrt(1.0 + step / 200.0);
        for (int number = 0; number < TaperedCount; ++number) {
            const WeightRange range = TaperedWeights::range(number);
            if (range.low == range.high) continue;
            double gradient = 0;
            for (const std::vector<double>& part : partGradients) gradient += part[static_cast<std::size_t>(number)];
            // Dividing by the number of positions gives the gradient of the mean error, so the
            // strength of the pull does not depend on how many positions there are.
            gradient /= n;
            // The pull: its share of the error grows with the square of the distance in pawns.
            gradient += options.pull * 2.0 * (values[number] - first[number]) / (100.0 * 100.0) / TaperedCount;
            mean[number] = Beta1 * mean[number] + (1 - Beta1) * gradient;
            square[number] = Beta2 * square[number] + (1 - Beta2) * gradient * gradient;
            // Both means start at zero and are too small at first; the divisors correct that. At
            // step 1 the mean is 0.1 g and the divisor 0.1, which gives g back, so the first move
            // is close to the full rate whatever the size of the gradient.
            const double corrected = mean[number] / (1 - std::pow(Beta1, step));
            // Epsilon keeps the division below defined for a value whose gradient has been zero so
            // far; such a value does not move.
            const double spread = std::sqrt(square[number] / (1 - std::pow(Beta2, step))) + Epsilon;
            // Clamping within each step, not just at the end, lets the other weights adjust to one
            // that is held at its bound.
            values[number] = std::clamp(values[number] - rate * corrected / spread, double(range.low), double(range.high));
        }
        // The reported error was measured with the values from before this step's update.
        if (progress && (step % 100 == 0 || step == options.steps)) progress({step, total / n});
    }
    TaperedWeights fitted = start;
    for (int number = 0; number < TaperedCount; ++number) fitted.setValue(number, values[number]);
    return fitted;
}

}  // namespace qev
