// The set-based evaluation against its definition, the plain square walk, on the positions of
// seeded random games: default and random weights, and history lengths on both sides of the
// knight term's switch.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/Board.h"
#include "board/Random.h"
#include "eval/Evaluation.h"
#include "eval/EvaluationParameters.h"
#include "support/Boards.h"

namespace qev {
namespace {

// Openings, middlegames, promotions and crowds of queens, pawn and piece endings.
constexpr const char* Starts[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r2q1rk1/pp2bppp/2n1pn2/3p4/3P4/2NBPN2/PP3PPP/R2Q1RK1 b - - 3 10",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "qqq1kqqq/q6q/8/8/8/8/Q6Q/QQQ1KQQQ w - - 0 1",
    "1k6/4PPPP/8/8/8/8/pppp4/6K1 w - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/pppk4/8/8/8/8/4KPPP/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
};

// Every tunable weight drawn within its range; the sign of the default tells a penalty from a
// bonus, and the clamp of setTunableWeight keeps the draw inside the range.
EvaluationParameters randomWeights(std::mt19937& generator) {
    const EvaluationParameters defaults;
    EvaluationParameters weights;
    std::uniform_int_distribution<int> magnitude(0, 200);
    for (std::uint32_t index = 0; index < TunableCount; ++index) {
        const int sign = defaults.tunableWeight(index) < 0 ? -1 : 1;
        weights.setTunableWeight(index, sign * magnitude(generator));
    }
    return weights;
}

TEST(EvaluationIdentity, MatchesTheSquareWalkAlongRandomGames) {
    std::mt19937 generator(20240611);
    std::vector<std::unique_ptr<Evaluation>> evaluations;
    evaluations.push_back(std::make_unique<Evaluation>(EvaluationParameters{}));
    for (int set = 0; set < 4; ++set) evaluations.push_back(std::make_unique<Evaluation>(randomWeights(generator)));
    constexpr int HistoryLengths[] = {0, 19, 20, 300};

    int positions = 0;
    for (const char* start : Starts) {
        for (int game = 0; game < 8; ++game) {
            const auto board = testing::boardFromFen(start);
            seedRandom(static_cast<std::uint32_t>(1000 * positions + game));  // after the board's own reseeding
            for (int ply = 0; ply < 160; ++ply, ++positions) {
                const int played = board->historyCount;
                for (const int history : HistoryLengths) {
                    board->historyCount = history;
                    for (std::size_t set = 0; set < evaluations.size(); ++set) {
                        Evaluation& evaluation = *evaluations[set];
                        ASSERT_EQ(evaluation.evaluate(*board), evaluation.evaluateReference(*board))
                            << board->toFen() << " history " << history << " weight set " << set;
                    }
                }
                board->historyCount = played;
                const auto list = board->generateMoves();
                if (list->count == 0) break;
                board->makeMove(list->moves[nextRandom() % list->count]);
            }
        }
    }
    EXPECT_GT(positions, 5000);  // the games did not all end at once
}

}  // namespace
}  // namespace qev
