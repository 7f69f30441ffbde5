#pragma once
// Tunes the 35 positional weights on positions of finished games: the weights that make
// sigmoid(K x the static evaluation) predict the games' results best, in the mean squared
// sense (logistic regression of the evaluation against the results).

#include <functional>
#include <string>
#include <vector>

#include "eval/EvaluationParameters.h"
#include "tuning/TuningPositions.h"

namespace qev {

// The expected score of White for an evaluation from White's side, in points.
double expectedScore(double k, double evaluation);

// A note for each tunable weight of the set that sits at an end of its range: a fit that
// pushes a weight there is leaning on it for something else, and its user should know.
std::vector<std::string> weightsAtBounds(const EvaluationParameters& weights);

class PositionTuner {
public:
    // The positions are read, not copied: they must outlive the tuner.
    PositionTuner(const std::vector<TuningPosition>& positions, int threads);
    virtual ~PositionTuner() = default;

    // The mean of (result - expectedScore(k, evaluation))^2 over the positions, the sums
    // spread over the threads.
    double error(const EvaluationParameters& weights, double k) const;
    // The K that fits the weights best, between 0.05 and 5.
    double fitK(const EvaluationParameters& weights) const;

    struct Pass {
        int number;
        double error;
        double checkError;  // on the check positions; equal to error without them
        int step;
        int changed;  // weights moved in the pass
    };
    // Coordinate descent: each weight in turn tries a step up and down within its range and
    // keeps the one that lowers the error; a pass that keeps none halves the step, and the
    // search ends after such a pass of step 1, or when stop says so between two trials.
    // With check positions (games kept apart from the fit), the set returned is the one after
    // the pass that did best on them, and the search ends once three passes in a row did
    // worse: a fit that only learns its own games' noise stops there. improved is called with
    // each set that becomes the one to return, passDone after each pass.
    EvaluationParameters tune(const EvaluationParameters& start, double k, int firstStep,
                              const std::function<void(const EvaluationParameters&, double)>& improved,
                              const std::function<void(const Pass&)>& passDone,
                              const std::function<bool()>& stop, const PositionTuner* check = nullptr) const;

private:
    const std::vector<TuningPosition>& positions;
    int threads;
};

}  // namespace qev
