#include "search/StrengthLevel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "board/Board.h"
#include "search/Search.h"

namespace qev {

namespace {

// The fit (docs/levels.md): at each end of the range the nodes a line, the spread and the
// lines; in between the nodes grow geometrically and the lines fall linearly with the level.
struct LevelEnds {
    double nodesAtLowest = 32, nodesAtHighest = 400000;
    double spreadAtLowest = 110, spreadAtHighest = 0;
    double linesAtLowest = 4, linesAtHighest = 1;
    // The spread shrinks as this power of the distance to the top (1: linearly).
    double spreadPower = 1;
};
constexpr LevelEnds Fit;

}  // namespace

StrengthLevel strengthLevel(int elo) {
    StrengthLevel level;
    level.elo = std::clamp(elo, LowestElo, HighestElo);
    const double share = double(level.elo - LowestElo) / (HighestElo - LowestElo);
    const auto between = [share](double low, double high) { return low + (high - low) * share; };
    level.nodes = std::llround(Fit.nodesAtLowest * std::pow(Fit.nodesAtHighest / Fit.nodesAtLowest, share));
    level.spread = static_cast<int>(std::lround(
        Fit.spreadAtHighest + (Fit.spreadAtLowest - Fit.spreadAtHighest) * std::pow(1 - share, Fit.spreadPower)));
    level.lines = static_cast<int>(std::lround(between(Fit.linesAtLowest, Fit.linesAtHighest)));
    return level;
}

int chooseLine(const int* scores, int count, const StrengthLevel& level, SplitMix& random) {
    if (count <= 1 || scores[0] > MateBand) return 0;
    // Weighted by the square of the room left below the spread: the best line is the likeliest.
    std::int64_t weights[MoveListCapacity];
    std::int64_t total = 0;
    int lines = 0;
    for (; lines < count && lines < MoveListCapacity && scores[0] - scores[lines] <= level.spread; ++lines) {
        const std::int64_t room = level.spread - (scores[0] - scores[lines]) + 1;
        weights[lines] = room * room;
        total += weights[lines];
    }
    std::int64_t draw = static_cast<std::int64_t>(random.below(static_cast<std::uint64_t>(total)));
    for (int line = 0; line < lines; ++line) {
        if (draw < weights[line]) return line;
        draw -= weights[line];
    }
    return 0;
}

SearchOutcome levelSearch(Search& search, Board& board, SearchLimits limits, const StrengthLevel& level,
                          SplitMix& random, const IterationReporter& report) {
    // Each line searched costs about as much as the first, so the budget is the level's for each.
    const std::int64_t budget = level.nodes * level.lines;
    limits.nodeLimit = limits.nodeLimit > 0 ? std::min(limits.nodeLimit, budget) : budget;
    limits.multiPV = level.lines;
    // The last report of each line, by its rank; an empty move for a line never reported.
    struct Line {
        Move move;
        int score = 0;
    };
    std::vector<Line> lines(static_cast<std::size_t>(level.lines));
    const IterationReporter collect = [&](const IterationReport& iteration) {
        const int rank = std::max(iteration.multiPV, 1) - 1;
        if (iteration.lineLength > 0 && rank < level.lines) {
            lines[static_cast<std::size_t>(rank)] = {iteration.line[0], iteration.score};
        }
        if (rank == 0 && report) {
            IterationReport single = iteration;
            single.multiPV = 0;
            report(single);
        }
    };
    SearchOutcome outcome = iterativeDeepening(search, board, limits, collect);
    if (outcome.move.isEmpty()) return outcome;
    // The lines in rank order, each move once (a line of an earlier depth may repeat a later best).
    std::vector<Line> distinct;
    for (const Line& line : lines) {
        if (line.move.isEmpty()) continue;
        const bool seen = std::any_of(distinct.begin(), distinct.end(),
                                      [&](const Line& other) { return sameMove(other.move, line.move); });
        if (!seen) distinct.push_back(line);
    }
    if (distinct.empty()) return outcome;
    // Lines of different depths need not come in the order of their scores.
    std::stable_sort(distinct.begin(), distinct.end(), [](const Line& a, const Line& b) { return a.score > b.score; });
    std::vector<int> scores;
    for (const Line& line : distinct) scores.push_back(line.score);
    const int chosen = chooseLine(scores.data(), static_cast<int>(scores.size()), level, random);
    outcome.move = distinct[static_cast<std::size_t>(chosen)].move;
    outcome.move.orderMark = distinct[static_cast<std::size_t>(chosen)].score;
    return outcome;
}

}  // namespace qev
