/*
 * Scores pawn structures through one table of positions: each row pairs a FEN with the sum it must
 * give, White's terms minus Black's, and expectScores evaluates them all under one weight set. The
 * sums combine weight fields with literal table entries. Black's squares read the table mirrored
 * by rank, so d6 takes the -10 of d3 and d5 the 8 of d4.
 */
#include <gtest/gtest.h>

#include "EvalFixture.h"

namespace qev {
namespace {

using evaltest::ScoreCase;

// Default weights throughout; the kings on a1 and a8 score 0 in either table, and the
// pawns alone leave both colours in the endgame, so each sum holds only the pawns' terms.
TEST(PawnTerms, WholePositionValues) {
    // The same set feeds the evaluation and the sums, so a retuned weight moves both. The table
    // entries and the totals 236 and 262 in the labels are literals and do not follow.
    const EvaluationParameters w;
    const int P = w.pawnValue;
    // The factor of passedPawnPerRank is the number of ranks from the pawn's own first rank: 6 for
    // White's g7 and Black's b2, 5 for Black's e3. A piece in front takes away only
    // passedPawnFreePath, so e2 keeps its rank bonus when a knight stands on e8. In the stack c2
    // c3 c4 the pawns behind are passed too, but only c4 has the free path.
    const ScoreCase cases[] = {
        {"lone White pawn g7: 236", "k7/6P1/8/8/8/8/8/K7 w - - 0 1",
         P + (-10 + w.isolatedPawnFileG + 6 * w.passedPawnPerRank + w.passedPawnFreePath)},
        {"lone Black pawn b2 pays backward, never isolated: 262", "k7/8/8/8/8/8/1p6/7K w - - 0 1",
         -(P + (10 + w.backwardPawn + 6 * w.passedPawnPerRank + w.passedPawnFreePath))},
        {"White d4 isolated, Black d5 backward; both blocked", "k7/8/8/3p4/3P4/8/8/K7 w - - 0 1",
         (P + 8 + w.isolatedPawnFileD) - (P + 8 + w.backwardPawn)},
        {"e2 between d2 and f2: passed, free path", "k7/8/8/8/8/8/3PPP2/K7 w - - 0 1",
         3 * P + (-40 + w.passedPawnPerRank + w.passedPawnFreePath)      // d2
             + (-40 + w.passedPawnPerRank + w.passedPawnFreePath)        // e2
             + (0 + w.passedPawnPerRank + w.passedPawnFreePath)},        // f2
        {"a piece on e8 blocks the free path", "k3n3/8/8/8/8/8/3PPP2/K7 w - - 0 1",
         3 * P + (-40 + w.passedPawnPerRank + w.passedPawnFreePath) + (-40 + w.passedPawnPerRank)
             + (0 + w.passedPawnPerRank + w.passedPawnFreePath) - (w.knightValue - 10 + w.knightKingDistance * 4)},
        {"d3 behind c4 and e4 is backward", "k7/8/8/8/2P1P3/3P4/8/K7 w - - 0 1",
         3 * P + (-10 + w.backwardPawn + 2 * w.passedPawnPerRank + w.passedPawnFreePath)  // d3
             + (6 + 3 * w.passedPawnPerRank + w.passedPawnFreePath)              // c4
             + (8 + 3 * w.passedPawnPerRank + w.passedPawnFreePath)},            // e4
        {"c2 c3 c4: all but the rearmost are doubled", "k7/8/8/8/2P5/2P5/2P5/K7 w - - 0 1",
         3 * P + (0 + w.isolatedPawnFileC + w.passedPawnPerRank)                           // c2
             + (3 + w.doubledPawn + w.isolatedPawnFileC + 2 * w.passedPawnPerRank)          // c3
             + (6 + w.doubledPawn + w.isolatedPawnFileC + 3 * w.passedPawnPerRank + w.passedPawnFreePath)},  // c4
        {"e5 beside a Black pawn on d5 is still passed", "k7/8/8/3pP3/8/8/8/K7 w - - 0 1",
         (P + 20 + w.isolatedPawnFileE + 4 * w.passedPawnPerRank + w.passedPawnFreePath)
             - (P + 8 + w.backwardPawn + 3 * w.passedPawnPerRank + w.passedPawnFreePath)},
        {"e5 with a Black pawn e3 behind it is passed", "k7/8/8/4P3/8/4p3/8/K7 w - - 0 1",
         (P + 20 + w.isolatedPawnFileE + 4 * w.passedPawnPerRank + w.passedPawnFreePath)
             - (P + 18 + w.backwardPawn + 5 * w.passedPawnPerRank + w.passedPawnFreePath)},
        {"a Black pawn ahead on a neighbouring file stops the passed bonus", "k7/8/3p4/4P3/8/8/8/K7 w - - 0 1",
         (P + 20 + w.isolatedPawnFileE) - (P - 10 + w.backwardPawn)},
    };
    evaltest::expectScores(std::begin(cases), std::end(cases), w);
}

}  // namespace
}  // namespace qev
