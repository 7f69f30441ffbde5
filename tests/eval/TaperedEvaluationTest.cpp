// The strong profile's tapered evaluation: the designed weights in both halves are the designed
// evaluation, and otherwise the pieces on the board choose between the halves.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/Board.h"
#include "board/Random.h"
#include "eval/Evaluation.h"
#include "eval/TaperedWeights.h"
#include "eval/WeightsFile.h"
#include "support/Boards.h"

namespace qev {
namespace {

using P = EvaluationParameters;

// Two weight sets are tried, the defaults and a random draw, so the equality cannot rest on
// particular default values. Moves are picked without regard to the scores, so the evaluation
// under test cannot steer the game.
TEST(TaperedEvaluation, EqualHalvesScoreAsTheDesignedEvaluationAlongRandomGames) {
    // A fixed seed repeats the generator's output, but the standard leaves
    // uniform_int_distribution's mapping to the library, so another standard library may draw
    // other weights.
    std::mt19937 generator(7);
    EvaluationParameters drawn;
    for (std::uint32_t index = 0; index < TunableCount; ++index) {
        const WeightRange range = EvaluationParameters::tunableRange(index);
        // Both ends of the distribution are inclusive, so a weight can land exactly on its limit;
        // low must not exceed high.
        drawn.setTunableWeight(index, std::uniform_int_distribution<int>(range.low, range.high)(generator));
    }
    for (const EvaluationParameters& weights : {EvaluationParameters(), drawn}) {
        Evaluation evaluation(weights, TaperedWeights::untapered(weights));
        const auto board = testing::boardFromFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
        // Seeding inside the loop gives both weight sets the same sequence of random moves.
        seedRandom(11);
        for (int ply = 0; ply < 400; ++ply) {
            // The assertion ends the test at the first mismatch and prints its position, rather
            // than reporting again on each later ply.
            ASSERT_EQ(evaluation.evaluateTapered(*board), evaluation.evaluate(*board)) << board->toFen();
            const auto list = board->generateMoves();
            // Mate or stalemate ends the game early, and leaving here also keeps the modulo below
            // from dividing by zero.
            if (list->count == 0) break;
            board->makeMove(list->moves[nextRandom() % list->count]);
        }
    }
}

// One weight's halves apart: the score moves by the blend that the phase gives.
struct PhaseCase {
    const char* fen;
    // Pawns and kings add nothing, one rook each gives 4, and a full set short of one rook gives
    // 22. Extra queens cannot push it past FullPhase.
    int phase;
    int passers;  // White's passed-pawn ranks, summed (rank index 1..6)
};
// Black has no passed pawn in any row, so White's passers alone account for the change. The third
// row has Black to move, which exercises the sign.
constexpr PhaseCase PhaseCases[] = {
    {"4k3/8/8/4P3/8/8/8/4K3 w - - 0 1", 0, 4},                                    // pawn ending
    {"1nbqkbn1/2pppppr/8/P7/8/8/1PPPPPPP/RNBQKBNR w KQ - 0 1", 22, 4},            // a queen's side passer
    {"rnbqkbnr/2pppppp/8/P7/8/8/1PPPPPPP/RNBQKBNR b KQkq - 0 1", FullPhase, 4},   // everything on
    {"r3k3/6P1/8/8/8/8/8/R3K3 w - - 0 1", 4, 6},                                  // rooks and a passer
    {"qqq1kqqq/q6q/8/8/8/8/Q6Q/QQQ1KQQQ w - - 0 1", FullPhase, 0},                // more than a full set
};

TEST(TaperedEvaluation, BlendsTheHalvesByThePiecesOnTheBoard) {
    const EvaluationParameters defaults;
    // Both halves start equal and only the passed-pawn weight is then split, so no other term can
    // contribute to the difference.
    TaperedWeights weights = TaperedWeights::untapered(defaults);
    weights.middlegame.passedPawnPerRank = 60;
    weights.endgame.passedPawnPerRank = 10;
    for (const PhaseCase& c : PhaseCases) {
        SCOPED_TRACE(c.fen);
        const auto board = testing::boardFromFen(c.fen);
        EXPECT_EQ(Evaluation::phaseOf(buildMasks(*board)), c.phase);
        // The expected change holds only if a set given alone is played in both halves, as base is
        // here.
        Evaluation base(defaults), changed(defaults, weights);
        // Scores are from the side to move's view; the sign turns the difference into White's.
        const int sign = board->sideToMove == White ? 1 : -1;
        const int change = sign * (changed.evaluateTapered(*board) - base.evaluateTapered(*board));
        // The weight is blended first and then multiplied by the ranks. With 4 ranks the change is
        // (60 - default) * 4 at FullPhase and (10 - default) * 4 at phase 0, 200 apart; with no
        // passers it is 0 whatever the blend.
        EXPECT_EQ(change, (blendPhase(60, 10, c.phase) - defaults.passedPawnPerRank) * c.passers);
        EXPECT_EQ(changed.evaluate(*board), base.evaluate(*board));  // the designed set is not touched
    }
}

// The trace's terms add up to the score, for either set; the tapered halves are the blend at
// either end of the phase.
TEST(EvaluationTrace, TermsSumToTheScore) {
    Evaluation evaluation(EvaluationParameters(), builtInTaperedWeights());
    std::vector<std::string> fens(std::begin(testing::PerftPositions), std::end(testing::PerftPositions));
    for (const PhaseCase& c : PhaseCases) fens.push_back(c.fen);
    for (const std::string& fen : fens) {
        SCOPED_TRACE(fen);
        const auto board = testing::boardFromFen(fen.c_str());
        for (const bool tapered : {false, true}) {
            const EvaluationTrace trace = evaluation.trace(*board, tapered);
            EXPECT_EQ(trace.score, tapered ? evaluation.evaluateTapered(*board) : evaluation.evaluate(*board));
            int total[2] = {0, 0};
            for (int colour = White; colour <= Black; ++colour)
                for (const int term : trace.terms[colour]) total[colour] += term;
            const int side = board->sideToMove;
            // Terms are kept per colour, unsigned by the side to move: totals of 120 for the mover
            // and 90 for the opponent must give exactly 30.
            EXPECT_EQ(total[side] - total[opponent(side)], trace.score) << tapered;
            if (!tapered) continue;
            EXPECT_EQ(trace.phase, Evaluation::phaseOf(buildMasks(*board)));
            for (int colour = White; colour <= Black; ++colour) {
                for (int term = 0; term < EvaluationTermCount; ++term) {
                    // Between the two ends this picks the endgame column, but the value is then
                    // unused, because a mixed phase equals neither half.
                    const int end = trace.phase == FullPhase ? trace.middlegame[colour][term] : trace.endgame[colour][term];
                    if (trace.phase == FullPhase || trace.phase == 0) {
                        EXPECT_EQ(trace.terms[colour][term], end);
                    }
                }
            }
        }
    }
    // The built-in set's halves differ, so the columns do: the material at least.
    const auto start = testing::boardFromFen("4k3/8/8/4P3/8/8/8/4K3 w - - 0 1");
    // The phase is 0 here, so the middlegame half carries no weight in the score, yet its column
    // is still compared.
    const EvaluationTrace trace = evaluation.trace(*start, true);
    EXPECT_NE(trace.middlegame[White][MaterialTerm], trace.endgame[White][MaterialTerm]);
}

// One weight is changed in each half, to different values, so swapping or dropping a half would
// break the round trip.
TEST(TaperedWeights, FileRoundTripsAndRefusesFaults) {
    TaperedWeights weights = TaperedWeights::untapered(EvaluationParameters());
    weights.middlegame.knightValue = 310;
    weights.endgame.passedPawnPerRank = 55;
    const std::string text = taperedWeightsText(weights);
    EXPECT_TRUE(isTaperedWeightsText(text));
    EXPECT_FALSE(isTaperedWeightsText(weightsText(EvaluationParameters())));
    // The target starts without the two changes, so equality after reading shows that the text
    // supplied them.
    TaperedWeights read = TaperedWeights::untapered(EvaluationParameters());
    std::string error;
    ASSERT_TRUE(readTaperedWeightsText(text, read, error)) << error;
    EXPECT_TRUE(read == weights);

    const std::string rest = text.substr(text.find('\n') + 1);  // all but pawnValue
    const struct {
        std::string text;
        // A fragment to be found within the error, not the whole text.
        const char* message;
    } faults[] = {
        {"pawnValue 100\n" + rest, "line 1: pawnValue needs two integers"},
        {"pawnValue 100 100 1\n" + rest, "needs two integers"},
        {"pawnValue 100 250\n" + rest, "line 1: pawnValue 250 is outside its range 60..200"},
        {"kingValue 0 0\n" + text, "unknown weight \"kingValue\""},
        {rest, "no values for pawnValue"},
        {text + "doubledPawn -1 -1\n", "doubledPawn is given twice"},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.message);
        // A new copy for each row keeps one refused text from affecting the next check.
        TaperedWeights kept = weights;
        EXPECT_FALSE(readTaperedWeightsText(fault.text, kept, error));
        EXPECT_NE(error.find(fault.message), std::string::npos) << error;
        EXPECT_TRUE(kept == weights);
    }
}

TEST(TaperedWeights, EveryStartingValueLiesInsideItsRange) {
    // The tuner starts from the designed set in both halves and from the built-in set.
    for (const TaperedWeights& weights : {TaperedWeights::untapered(EvaluationParameters()), builtInTaperedWeights()}) {
        for (int number = 0; number < TaperedCount; ++number) {
            SCOPED_TRACE(TaperedWeights::name(number));
            const WeightRange range = TaperedWeights::range(number);
            // Limits are inclusive: with pawnValue's range of 60..200, both 60 and 200 would pass.
            EXPECT_GE(weights.value(number), range.low);
            EXPECT_LE(weights.value(number), range.high);
        }
    }
}

}  // namespace
}  // namespace qev
