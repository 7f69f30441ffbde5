#pragma once
// Fits the strong profile's tapered weights, the material included, to labelled positions.
// The tapered evaluation is linear in its blended weights (the phase switches and the king's
// scaling read the fixed designed piece values), so each position is reduced once to the
// count of every weight's term and its phase, read off the evaluation itself; the fit runs on
// those counts, by gradient descent (Adam) on the mean squared error of the expected score,
// with a pull towards the starting values, each weight kept inside its range.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "eval/TaperedWeights.h"
#include "tuning/TuningPositions.h"

namespace qev {

// A note for each fitted tapered weight at an end of its range.
std::vector<std::string> taperedWeightsAtBounds(const TaperedWeights& weights);

class TaperedTuner {
public:
    // Reads every position's term counts, spread over the threads.
    TaperedTuner(const std::vector<TuningPosition>& positions, int threads);
    virtual ~TaperedTuner() = default;

    std::size_t size() const { return labels.size(); }
    // White's tapered score as the counts give it, the weights blended without rounding: the
    // evaluation's own score differs from it by its truncations only.
    double modelScore(std::size_t position, const double values[TaperedCount]) const;
    // The mean of (label - expectedScore(k, score))^2 by the counts, and by the evaluation.
    double error(const TaperedWeights& weights, double k) const;
    double evaluationError(const TaperedWeights& weights, double k) const;
    // The K that fits the weights best, between 0.05 and 5.
    double fitK(const TaperedWeights& weights) const;

    struct Options {
        int steps = 2000;
        double learningRate = 2.0;  // points a step, at first
        // The pull towards the start: pull x the mean squared distance from it, in pawns.
        double pull = 0.0;
    };
    struct Progress {
        int step;
        double error;  // without the pull
    };
    // The fitted set, rounded; progress is called every hundred steps, and stop between steps.
    TaperedWeights tune(const TaperedWeights& start, double k, const Options& options,
                        const std::function<void(const Progress&)>& progress,
                        const std::function<bool()>& stop) const;

private:
    // The counts of all positions, one after another: position i's terms are
    // termWeight/termCount[offsets[i] .. offsets[i + 1]).
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint8_t> termWeight;  // the weight number, 0..40
    std::vector<float> termCount;
    std::vector<float> constants;  // the tables' share, which no weight scales
    std::vector<float> phases;     // 0 .. FullPhase
    std::vector<float> labels;
    const std::vector<TuningPosition>& positions;
    int threads;

    // Calls work(begin, end, part) on every thread's share of the positions and waits.
    void forEachPart(const std::function<void(std::size_t, std::size_t, int)>& work) const;
};

}  // namespace qev
