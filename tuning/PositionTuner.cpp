/*
 * Fits evaluation weights to the results of finished games by lowering a mean squared error. The
 * search functions rest on error, which cuts the positions into one slice per thread and averages
 * the squared misses. fitK varies the scale K while the weights stay fixed, and tune varies the
 * weights while K stays fixed, so errors compare only under the same K. A second tuner passed to
 * tune measures the result on its own positions and decides which set is returned.
 */
#include "tuning/PositionTuner.h"

#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "board/Board.h"
#include "eval/Evaluation.h"

namespace qev {

namespace {

// Squared errors of a slice, with a board and an evaluation of the thread's own.
double sliceError(const std::vector<TuningPosition>& positions, std::size_t begin, std::size_t end,
                  const EvaluationParameters& weights, double k, Board* board) {
    // One evaluation serves the whole slice. Its score is negated below when Black is to move,
    // because expectedScore counts from White's side.
    auto evaluation = std::make_unique<Evaluation>(weights);
    double sum = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const TuningPosition& position = positions[i];
        placePosition(*board, position);
        const int score = evaluation->evaluate(*board);
        const double white = position.sideToMove == White ? score : -score;
        const double difference = position.result - expectedScore(k, white);
        sum += difference * difference;
    }
    return sum;
}

}  // namespace

// An evaluation of 0 gives 0.5; with k = 1, +400 gives 1 / (1 + 0.1), about 0.91, and -400 about
// 0.09.
double expectedScore(double k, double evaluation) { return 1.0 / (1.0 + std::pow(10.0, -k * evaluation / 400.0)); }

// At least one thread, so that error never divides the positions into zero parts.
PositionTuner::PositionTuner(const std::vector<TuningPosition>& positions, int threads)
    : positions(positions), threads(threads < 1 ? 1 : threads) {}

double PositionTuner::error(const EvaluationParameters& weights, double k) const {
    if (positions.empty()) return 0;
    const std::size_t count = positions.size();
    // No more slices than positions, so each slice holds at least one.
    const std::size_t parts = std::min<std::size_t>(static_cast<std::size_t>(threads), count);
    std::vector<double> sums(parts, 0.0);
    // Made here: a new board draws its keys from the process-wide generator, which no two
    // threads may draw from at once.
    std::vector<std::unique_ptr<Board>> boards;
    for (std::size_t part = 0; part < parts; ++part) boards.push_back(std::make_unique<Board>());
    std::vector<std::thread> workers;
    for (std::size_t part = 1; part < parts; ++part) {
        workers.emplace_back([&, part] {
            // The bounds meet without gap or overlap: 10 positions in 4 parts are cut at 0, 2, 5,
            // 7 and 10. part is captured by value because the loop goes on changing it while the
            // thread runs.
            sums[part] = sliceError(positions, count * part / parts, count * (part + 1) / parts, weights, k, boards[part].get());
        });
    }
    // The calling thread works on the first slice itself; the sums are read only after the joins.
    sums[0] = sliceError(positions, 0, count / parts, weights, k, boards[0].get());
    for (std::thread& worker : workers) worker.join();
    double total = 0;
    for (const double sum : sums) total += sum;  // in a fixed order: the same error on every run
    return total / static_cast<double>(count);
}

double PositionTuner::fitK(const EvaluationParameters& weights) const {
    // The error is smooth and has one minimum in K: a golden-section search.
    double low = 0.05, high = 5.0;
    // With the golden ratio, one inner point of the old interval is an inner point of the new one,
    // so each round costs one pass over the positions instead of two. From 0.05 to 5 the points
    // are about 1.94 and 3.11; if 1.94 is better, high becomes 3.11 and 1.94 serves as the new b.
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    double a = high - ratio * (high - low), b = low + ratio * (high - low);
    double errorA = error(weights, a), errorB = error(weights, b);
    while (high - low > 0.001) {
        if (errorA < errorB) {
            high = b;
            b = a;
            errorB = errorA;
            a = high - ratio * (high - low);
            errorA = error(weights, a);
        } else {
            low = a;
            a = b;
            errorA = errorB;
            b = low + ratio * (high - low);
            errorB = error(weights, b);
        }
    }
    return (low + high) / 2;
}

std::vector<std::string> weightsAtBounds(const EvaluationParameters& weights) {
    std::vector<std::string> notes;
    for (std::uint32_t t = 0; t < TunableCount; ++t) {
        const WeightRange range = TunableWeights[t].range;
        const int value = weights.tunableWeight(t);
        if (value != range.low && value != range.high) continue;
        notes.push_back(std::string(TunableWeights[t].name) + " ends at " + std::to_string(value) + ", the " +
                        (value == range.low ? "low" : "high") + " end of its range " + std::to_string(range.low) +
                        " to " + std::to_string(range.high));
    }
    return notes;
}

EvaluationParameters PositionTuner::tune(const EvaluationParameters& start, double k, int firstStep,
                                         const std::function<void(const EvaluationParameters&, double)>& improved,
                                         const std::function<void(const Pass&)>& passDone,
                                         const std::function<bool()>& stop, const PositionTuner* check) const {
    EvaluationParameters best = start;
    // bestError steers the descent; keptCheckError, from the check positions, only chooses the set
    // to return.
    double bestError = error(best, k);
    EvaluationParameters kept = start;  // the set to return
    double keptCheckError = check != nullptr ? check->error(start, k) : 0;
    int worsePasses = 0;
    // Halving whole numbers from 1 or more always reaches 1 (5, 2, 1), which the end of the search
    // relies on.
    int step = firstStep < 1 ? 1 : firstStep;
    for (int pass = 1;; ++pass) {
        int changed = 0;
        for (std::uint32_t t = 0; t < TunableCount; ++t) {
            for (const int direction : {1, -1}) {
                // A stop in mid-pass returns the moves made so far, but with check positions only
                // the last set that proved itself on them.
                if (stop && stop()) return check != nullptr ? kept : best;
                EvaluationParameters trial = best;
                trial.setTunableWeight(t, best.tunableWeight(t) + direction * step);
                if (trial.tunableWeight(t) == best.tunableWeight(t)) continue;  // at the end of its range
                const double trialError = error(trial, k);
                // Strictly lower: a tie moves nothing, so weights cannot wander between equal sets
                // for ever.
                if (trialError < bestError) {
                    best = trial;
                    bestError = trialError;
                    ++changed;
                    if (improved && check == nullptr) improved(best, bestError);
                    break;  // a step up that helps is not undone by trying one down
                }
            }
        }
        double checkError = bestError;
        if (check != nullptr) {
            checkError = check->error(best, k);
            if (checkError < keptCheckError) {
                kept = best;
                keptCheckError = checkError;
                worsePasses = 0;
                if (improved) improved(kept, checkError);
            } else if (changed > 0 && ++worsePasses == 3) {
                // Passes that moved weights without beating the kept set count here, ties
                // included; a pass that moved nothing neither counts nor resets the count. This
                // return skips the report below, so the pass is reported here.
                if (passDone) passDone({pass, bestError, checkError, step, changed});
                return kept;
            }
        }
        if (passDone) passDone({pass, bestError, checkError, step, changed});
        if (changed == 0) {
            if (step == 1) return check != nullptr ? kept : best;
            step /= 2;
        }
    }
}

}  // namespace qev
