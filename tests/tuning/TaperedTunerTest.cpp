// The tapered fit: its term counts are the evaluation's own, and on positions labelled by a
// known set it moves towards that set, inside the ranges, and no further than its pull allows.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "board/Board.h"
#include "board/Random.h"
#include "eval/Evaluation.h"
#include "support/Boards.h"
#include "tuning/PositionTuner.h"
#include "tuning/TaperedTuner.h"

namespace qev {
namespace {

TuningPosition snapshotOf(const Board& board) {
    TuningPosition position{};
    for (int square = 0; square < 64; ++square) {
        position.pieces[square] = board.colours[square] == Empty ? 0 : board.pieces[square];
        position.colours[square] = board.colours[square];
    }
    position.sideToMove = board.sideToMove;
    position.plies = static_cast<std::int16_t>(board.historyCount);
    return position;
}

// The positions of seeded random games from a few starts, labelled by the set's expected score.
std::vector<TuningPosition> labelledBy(const TaperedWeights& truth, double k) {
    constexpr const char* Starts[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r2q1rk1/pp2bppp/2n1pn2/3p4/3P4/2NBPN2/PP3PPP/R2Q1RK1 b - - 3 10",
        "8/pppk4/8/8/8/8/4KPPP/8 w - - 0 1",
        "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    };
    std::vector<TuningPosition> positions;
    Evaluation evaluation(EvaluationParameters(), truth);
    for (const char* start : Starts) {
        for (int game = 0; game < 30; ++game) {
            const auto board = testing::boardFromFen(start);
            seedRandom(static_cast<std::uint32_t>(97 * game + 5));
            for (int ply = 0; ply < 60; ++ply) {
                const auto list = board->generateMoves();
                if (list->count == 0) break;
                board->makeMove(list->moves[nextRandom() % list->count]);
                TuningPosition position = snapshotOf(*board);
                const int score = evaluation.evaluateTapered(*board);
                position.result = static_cast<float>(expectedScore(k, board->sideToMove == White ? score : -score));
                positions.push_back(position);
            }
        }
    }
    return positions;
}

TaperedWeights truthSet() {
    TaperedWeights truth = TaperedWeights::untapered(EvaluationParameters());
    truth.endgame.passedPawnPerRank = 20;
    truth.middlegame.passedPawnPerRank = 50;
    truth.endgame.knightValue = 290;
    truth.middlegame.rookOpenFile = 50;
    return truth;
}

TEST(TaperedTuner, CountsGiveTheEvaluationsScore) {
    const TaperedWeights truth = truthSet();
    const std::vector<TuningPosition> positions = labelledBy(truth, 1.0);
    const TaperedTuner tuner(positions, 3);
    ASSERT_EQ(tuner.size(), positions.size());
    double values[TaperedCount];
    for (int number = 0; number < TaperedCount; ++number) values[number] = truth.value(number);
    auto board = std::make_unique<Board>();
    Evaluation evaluation(EvaluationParameters(), truth);
    double total = 0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        placePosition(*board, positions[i]);
        const int score = evaluation.evaluateTapered(*board);
        // Only roundings part them: of each blended weight, the king's scaled placement and the halved shield file.
        const double difference = tuner.modelScore(i, values) - (board->sideToMove == White ? score : -score);
        ASSERT_LT(std::abs(difference), 12.0) << board->toFen();
        total += std::abs(difference);
    }
    EXPECT_LT(total / static_cast<double>(positions.size()), 1.5);
    EXPECT_NEAR(tuner.error(truth, 1.0), tuner.evaluationError(truth, 1.0), 1e-4);
}

TEST(TaperedTuner, FitMovesTowardsTheLabellingSetWithinItsRangesAndPull) {
    const TaperedWeights truth = truthSet();
    const std::vector<TuningPosition> positions = labelledBy(truth, 1.0);
    const TaperedTuner tuner(positions, 4);
    const TaperedWeights start = TaperedWeights::untapered(EvaluationParameters());
    TaperedTuner::Options options;
    options.steps = 600;
    int reports = 0;
    const TaperedWeights fitted = tuner.tune(start, 1.0, options, [&](const TaperedTuner::Progress&) { ++reports; }, nullptr);
    EXPECT_EQ(reports, 6);
    EXPECT_LT(tuner.error(fitted, 1.0), tuner.error(start, 1.0) / 4);
    // The halves that the positions show part from the start the way the labelling set does.
    EXPECT_LT(fitted.endgame.passedPawnPerRank, start.endgame.passedPawnPerRank);
    EXPECT_GT(fitted.middlegame.rookOpenFile, start.middlegame.rookOpenFile);
    for (int number = 0; number < TaperedCount; ++number) {
        const WeightRange range = TaperedWeights::range(number);
        EXPECT_GE(fitted.value(number), range.low);
        EXPECT_LE(fitted.value(number), range.high);
    }
    EXPECT_EQ(fitted.middlegame.kingValue, 0);  // not fitted

    // A strong pull keeps the set near where it started.
    options.pull = 1e4;
    const TaperedWeights held = tuner.tune(start, 1.0, options, nullptr, nullptr);
    int moved = 0, heldMoved = 0;
    for (int number = 0; number < TaperedCount; ++number) {
        moved += std::abs(fitted.value(number) - start.value(number));
        heldMoved += std::abs(held.value(number) - start.value(number));
    }
    EXPECT_LT(heldMoved * 4, moved);
}

}  // namespace
}  // namespace qev
