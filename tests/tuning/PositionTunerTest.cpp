/*
 * Turns short games into quiet positions and checks that the tuner finds again the weights or the
 * K that labelled them. Games pass through addGamePositions or loadPositions into a PositionSet.
 * For the fits, labelled then replaces the game results with the expected scores of a chosen
 * weight set, so the right answer is known in advance. A PositionTuner measures its error over
 * such positions, and tune reports passes and better sets through callbacks. A second tuner over
 * other labels can be handed to tune as a check on the first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "board/Board.h"
#include "eval/Evaluation.h"
#include "search/Search.h"
#include "tuning/PositionTuner.h"
#include "tuning/TuningPositions.h"

namespace qev {
namespace {

// A quiet Italian game and its moves in SAN: 30 plies with a few captures, a check and castling.
constexpr const char* Coordinates =
    "1. e2e4 e7e5 2. g1f3 b8c6 3. f1c4 f8c5 4. c2c3 g8f6 5. d2d4 e5d4 6. c3d4 c5b4 7. c1d2 b4d2 8. b1d2 d7d5 "
    "9. e4d5 f6d5 10. d1b3 c6e7 11. e1g1 e8g8 12. f1e1 c7c6 13. a2a4 c8e6 14. c4d5 e6d5 15. b3b4 a7a5 ";
// Has to stay the same game as Coordinates, move for move, because the positions of both are
// compared index by index.
constexpr const char* Sans =
    "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. c3 Nf6 5. d4 exd4 6. cxd4 Bb4+ 7. Bd2 Bxd2+ 8. Nbxd2 d5 "
    "9. exd5 Nxd5 10. Qb3 Nce7 11. O-O O-O 12. Rfe1 c6 13. a4 Be6 14. Bxd5 Bxd5 15. Qb4 a5";

// positionsOf passes the outcome separately, so the result tag can differ from it, as in the draw
// cases. loadPositions is given no outcome and has just the game to go by.
PgnGame game(const char* moves) {
    PgnGame g;
    g.white = "A";
    g.black = "B";
    g.result = "1-0";
    g.moveText = moves;
    return g;
}

PositionSet positionsOf(const char* moves, Outcome outcome) {
    auto search = std::make_unique<Search>(EvaluationParameters());
    // With no deadline, the choice of quiet positions doesn't depend on how fast the machine is.
    search->deadline = NoDeadline;
    PositionSet set;
    addGamePositions(game(moves), outcome, *search, set);
    return set;
}

TEST(TuningPositions, KeepOnlyQuietPositionsAfterTheOpeningWithTheGamesResult) {
    const PositionSet set = positionsOf(Coordinates, Outcome::WhiteWins);
    EXPECT_EQ(set.gamesUsed, 1);
    // Positions are counted before their move, so the 30 plies give positions with 0 to 29 plies
    // behind them, less the skipped opening; the final position is not among them.
    EXPECT_EQ(set.positionsSeen, 30 - OpeningPliesSkipped);  // each position a move was made from
    ASSERT_GT(set.positions.size(), 0u);
    EXPECT_LT(set.positions.size(), static_cast<std::size_t>(set.positionsSeen));  // captures pending and checks go
    auto board = std::make_unique<Board>();
    auto search = std::make_unique<Search>(EvaluationParameters());
    search->deadline = NoDeadline;
    for (const TuningPosition& position : set.positions) {
        placePosition(*board, position);
        SCOPED_TRACE(board->toFen());
        EXPECT_GE(position.plies, OpeningPliesSkipped);
        // Results are seen from White's side, whoever is to move: 1 for a White win, 0.5 for a
        // draw.
        EXPECT_EQ(position.result, 1.0f);
        const int side = board->sideToMove;
        EXPECT_FALSE(board->isAttacked(board->kingSquare[side], side));
        // One search serves all the positions, so its ply goes back to the root before each.
        search->ply = 0;
        // With the widest window no bound clips the score. Equality then means that nothing the
        // quiescence search tries beats the static evaluation, which is what makes the position
        // usable for a fit without searching.
        EXPECT_EQ(search->quiesce(*board, -MateScore, MateScore), search->evaluation->evaluate(*board));
    }
}

TEST(TuningPositions, ReadSanAsCoordinatesAndLeaveOutGamesWithoutAResultOrWithABadMove) {
    const PositionSet coordinates = positionsOf(Coordinates, Outcome::Draw);
    const PositionSet sans = positionsOf(Sans, Outcome::Draw);
    ASSERT_EQ(sans.positions.size(), coordinates.positions.size());
    for (std::size_t i = 0; i < sans.positions.size(); ++i) {
        // Built from a range, so a zero byte doesn't end the string and all 64 squares are
        // compared.
        EXPECT_EQ(std::string(sans.positions[i].pieces, sans.positions[i].pieces + 64),
                  std::string(coordinates.positions[i].pieces, coordinates.positions[i].pieces + 64));
        EXPECT_EQ(sans.positions[i].result, 0.5f);
    }
    EXPECT_TRUE(positionsOf(Sans, Outcome::Unfinished).positions.empty());
    // A king on e1 can't reach e3 in one move, so the third ply can't be read and the whole game
    // is dropped.
    const PositionSet bad = positionsOf("1. e4 e5 2. Ke3", Outcome::BlackWins);
    EXPECT_EQ(bad.gamesUnreadable, 1);
    EXPECT_TRUE(bad.positions.empty());
}

TEST(TuningPositions, KeepOneGameInHoldOutApartForTheCheck) {
    PgnFile file;
    // Both notations give the same positions, so each game adds perGame of them. A hold-out of 5
    // sends two of the ten games to the check. Repeated positions are not merged, or the fitting
    // set would fall short of 8 * perGame.
    for (int g = 0; g < 10; ++g) file.games.push_back(game(g % 2 ? Sans : Coordinates));
    const std::size_t perGame = positionsOf(Coordinates, Outcome::WhiteWins).positions.size();
    const PositionSet set = loadPositions({file}, 5);
    EXPECT_EQ(set.games, 10);
    EXPECT_EQ(set.positions.size(), 8 * perGame);
    EXPECT_EQ(set.checkPositions.size(), 2 * perGame);
    EXPECT_TRUE(loadPositions({file}).checkPositions.empty());
}

// Positions whose results are what a known set with a known K expects of them.
std::vector<TuningPosition> labelled(const EvaluationParameters& truth, double k) {
    // The draw just lets the positions through, as an unfinished game would give none; its 0.5 is
    // overwritten in the loop below.
    std::vector<TuningPosition> positions = positionsOf(Coordinates, Outcome::Draw).positions;
    const std::vector<TuningPosition> more =
        positionsOf("1. d4 d5 2. c4 e6 3. Nc3 Nf6 4. Bg5 Be7 5. e3 O-O 6. Nf3 h6 7. Bh4 b6 8. cxd5 exd5 "
                    "9. Bd3 Bb7 10. O-O c5 11. Ne5 Nbd7 12. f4 Ne4 13. Bxe7 Qxe7 14. Qe1 f6 15. Nxd7 Qxd7 "
                    "16. dxc5 bxc5 17. Rd1 Rad8 18. Bxe4 dxe4 19. Rxd7 Rxd7 20. Qg3 Kh8",
                    Outcome::Draw).positions;
    positions.insert(positions.end(), more.begin(), more.end());
    auto board = std::make_unique<Board>();
    Evaluation evaluation(truth);
    for (TuningPosition& position : positions) {
        placePosition(*board, position);
        const int score = evaluation.evaluate(*board);
        // evaluate scores for the side to move while results are White's, so the sign turns for
        // Black: +30 with Black to move enters as -30 and gives a result below one half.
        position.result = static_cast<float>(expectedScore(k, position.sideToMove == White ? score : -score));
    }
    return positions;
}

TEST(PositionTuner, FitsTheKOfTheResultsAndSumsTheSameOnAnyNumberOfThreads) {
    const EvaluationParameters defaults;
    const std::vector<TuningPosition> positions = labelled(defaults, 1.3);
    const PositionTuner one(positions, 1), three(positions, 3);
    EXPECT_NEAR(one.fitK(defaults), 1.3, 0.01);
    // Results are stored as float, so even the set and K that made them leave a tiny error.
    EXPECT_LT(one.error(defaults, 1.3), 1e-12);
    EXPECT_GT(one.error(defaults, 0.6), 1e-6);
    // Three threads add the terms in another order, which may change the last bits. The comparison
    // uses 0.6 because both errors are near zero at 1.3 and would agree too easily.
    EXPECT_NEAR(one.error(defaults, 0.6), three.error(defaults, 0.6), 1e-15);
}

TEST(PositionTuner, MovesAWeightTowardsTheSetThatMadeTheResults) {
    EvaluationParameters truth;
    truth.rookOpenFile = 45;  // the defaults' 25, then far from it: the rooks of these games use open files
    truth.isolatedPawnFileD = -40;
    const std::vector<TuningPosition> positions = labelled(truth, 1.0);
    const PositionTuner tuner(positions, 2);
    const EvaluationParameters defaults;
    int passes = 0;
    int betterSets = 0;
    const EvaluationParameters tuned = tuner.tune(
        defaults, 1.0, 8, [&](const EvaluationParameters&, double) { ++betterSets; },
        [&](const PositionTuner::Pass&) { ++passes; }, {});
    EXPECT_GT(passes, 0);
    EXPECT_GT(betterSets, 0);
    // truth itself would have an error near zero, so falling below a quarter of the starting error
    // means that most of the difference has been fitted.
    EXPECT_LT(tuner.error(tuned, 1.0), tuner.error(defaults, 1.0) / 4);
    EXPECT_LT(std::abs(tuned.rookOpenFile - 45), std::abs(defaults.rookOpenFile - 45));
    // Every weight stays in its range; the material values are never touched.
    for (std::uint32_t t = 0; t < TunableCount; ++t) {
        const WeightRange range = EvaluationParameters::tunableRange(t);
        EXPECT_GE(tuned.tunableWeight(t), range.low);
        EXPECT_LE(tuned.tunableWeight(t), range.high);
    }
    EXPECT_EQ(tuned.queenValue, defaults.queenValue);

    // A stop asked for at once gives back the starting set.
    const EvaluationParameters stopped = tuner.tune(defaults, 1.0, 8, {}, {}, [] { return true; });
    // The stop function answers true from the first question on, so no step may be kept.
    // rookOpenFile is compared because the full run above moves it.
    EXPECT_EQ(stopped.rookOpenFile, defaults.rookOpenFile);
}

// Check positions whose results the defaults explain: every step towards the fitted games'
// set makes them worse, so after three such passes the starting set comes back.
TEST(PositionTuner, ChecksTheFitOnGamesKeptApartAndStopsWhenItOnlyGetsWorseThere) {
    EvaluationParameters truth;
    truth.rookOpenFile = 45;
    truth.isolatedPawnFileD = -40;
    const std::vector<TuningPosition> fitted = labelled(truth, 1.0);
    // The same boards as in fitted but labelled by the defaults, so the check's error starts near
    // zero and can hardly do anything but rise.
    const std::vector<TuningPosition> checked = labelled(EvaluationParameters(), 1.0);
    const PositionTuner tuner(fitted, 2), check(checked, 2);
    const EvaluationParameters defaults;
    int passes = 0, kept = 0;
    // Starts high enough for the first pass to lie below it; after that each pass has to beat the
    // one before. As the fit keeps improving, the early stop can come only from the check.
    double lastFit = 1;
    const EvaluationParameters tuned = tuner.tune(
        defaults, 1.0, 2, [&](const EvaluationParameters&, double) { ++kept; },
        [&](const PositionTuner::Pass& pass) {
            ++passes;
            EXPECT_LT(pass.error, lastFit);
            EXPECT_GT(pass.checkError, 0);
            lastFit = pass.error;
        },
        {}, &check);
    EXPECT_EQ(passes, 3);
    // With a check given, a set counts as better by the check's error, so the first callback stays
    // silent although each pass lowers the fit's error.
    EXPECT_EQ(kept, 0);
    for (std::uint32_t t = 0; t < TunableCount; ++t) EXPECT_EQ(tuned.tunableWeight(t), defaults.tunableWeight(t)) << t;
}

// Each weight pushed to an end of its range is named with the end; the defaults sit inside.
TEST(PositionTuner, WeightsAtTheEndsOfTheirRangesAreNamed) {
    EXPECT_TRUE(weightsAtBounds(EvaluationParameters()).empty());
    EvaluationParameters weights;
    // Far outside the range on purpose: setTunableWeight clamps, which puts the weight exactly on
    // its end.
    weights.setTunableWeight(0, -1e9);
    weights.setTunableWeight(TunableCount - 1, 1e9);
    const WeightRange first = TunableWeights[0].range, last = TunableWeights[TunableCount - 1].range;
    // The comparison covers the order too: the first weight's note comes before the last one's.
    const std::vector<std::string> expected = {
        std::string(TunableWeights[0].name) + " ends at " + std::to_string(first.low) + ", the low end of its range " +
            std::to_string(first.low) + " to " + std::to_string(first.high),
        std::string(TunableWeights[TunableCount - 1].name) + " ends at " + std::to_string(last.high) +
            ", the high end of its range " + std::to_string(last.low) + " to " + std::to_string(last.high),
    };
    EXPECT_EQ(weightsAtBounds(weights), expected);
}

}  // namespace
}  // namespace qev
