/*
 * Scores threats, pins, mobility, files, king closeness and outposts one group at a time. Each
 * test evaluates with a reduced set from onlyWeights but writes its sums with the default values
 * held in D, so a kept weight must equal its default. Material stays in play, and the mobility
 * counts appear as plain numbers. Most tests hand a table to expectScores; the history-length test
 * calls whiteScore itself.
 */
#include <gtest/gtest.h>

#include "EvalFixture.h"

namespace qev {
namespace {

using evaltest::onlyWeights;
using evaltest::ScoreCase;
using P = EvaluationParameters;

// Each group keeps only the weights under test. The kings stand where their tables give 0
// (unless a sum names them), so a sum lists material, table entries, the mobility counts
// (which are not weights) and the term itself.
const P D;
// These are initialised from D, which has to stay defined above them. P already names the
// parameter type here, so the pawn's value is Pawn_.
const int Pawn_ = D.pawnValue, N = D.knightValue, B = D.bishopValue, R = D.rookValue, Q = D.queenValue;

// An undefended piece pays as soon as it is attacked; for a defended one it depends on the
// attacker. The defended knight pays against a pawn or a rook but not against a bishop, and the
// defended rook pays against a knight but not against a queen.
TEST(PieceTerms, ThreatenedPiece) {
    // Both phase weights are kept because each side's phase follows the enemy's pieces. In the
    // last row Black has only a rook, so White pays the endgame value, while White's queen makes
    // Black pay the middlegame one.
    const P w = onlyWeights({&P::enPriseMiddlegame, &P::enPriseEndgame});
    // Knight f4 (table 5) defended by the pawn e3 (table -10).
    const ScoreCase cases[] = {
        {"defended knight attacked by a pawn, endgame", "k7/8/8/6p1/5N2/4P3/8/K7 w - - 0 1",
         N + Pawn_ + 5 - 10 + D.enPriseEndgame - (Pawn_ + 4)},
        {"the same while Black keeps a queen", "k7/7q/8/6p1/5N2/4P3/8/K7 w - - 0 1",
         N + Pawn_ + 5 - 10 + D.enPriseMiddlegame - (Pawn_ + 4 + Q)},
        {"defended knight attacked by a rook (factor 9)", "k4r2/8/8/8/5N2/4P3/8/K7 w - - 0 1",
         N + Pawn_ + 5 - 10 + D.enPriseEndgame - (R + 13)},
        {"defended knight attacked by a bishop", "k7/2b5/8/8/5N2/4P3/8/K7 w - - 0 1",
         N + Pawn_ + 5 - 10 - (B + 0 + 5)},
        {"undefended knight attacked by a bishop", "k7/2b5/8/8/5N2/8/8/K7 w - - 0 1",
         N + 5 + D.enPriseEndgame - (B + 0 + 5)},
        {"defended rook attacked by a knight", "k7/8/8/7n/5R2/4P3/8/K7 w - - 0 1",
         R + Pawn_ + 14 - 10 + D.enPriseEndgame - (N - 10)},
        {"defended rook attacked by a queen only; the undefended queen hangs", "k4q2/8/8/8/5R2/4P3/8/K7 w - - 0 1",
         R + Pawn_ + 14 - 10 - (Q + D.enPriseEndgame)},
        {"defended queen attacked by a rook; Black plays the middlegame", "k4r2/8/8/8/5Q2/4P3/8/K7 w - - 0 1",
         Q + Pawn_ - 10 + D.enPriseEndgame - (R + 13 + D.enPriseMiddlegame)},
    };
    evaltest::expectScores(std::begin(cases), std::end(cases), w);
}

// A pin needs an enemy slider that moves along that line, the pinned piece and its king, with
// nothing else between. The rows break one condition at a time: the wrong kind of slider, a pawn
// in the line, a check from another direction.
TEST(PieceTerms, PinnedToTheKing) {
    const P w = onlyWeights({&P::pinnedMiddlegame, &P::pinnedEndgame});
    // King e1 scores 30 in the endgame table, 0 in the middlegame one.
    const ScoreCase cases[] = {
        {"knight e2 pinned by rook e8", "k3r3/8/8/8/8/8/4N3/4K3 w - - 0 1", N + 30 + 0 + D.pinnedEndgame - (R + 13)},
        {"a bishop on e8 pins nothing along a file", "k3b3/8/8/8/8/8/4N3/4K3 w - - 0 1", N + 30 - (B - 10 + 3)},
        {"a White pawn on e4 breaks the line", "k3r3/8/8/8/4P3/8/4N3/4K3 w - - 0 1", N + Pawn_ + 30 + 8 - (R + 9)},
        {"middlegame pin", "k3r3/7q/8/8/8/8/4N3/4K3 w - - 0 1", N + 0 + D.pinnedMiddlegame - (R + Q + 13)},
        {"bishop d2 pinned by bishop a5", "k7/8/8/b7/8/8/3B4/4K3 w - - 0 1",
         B + 30 + 0 + 4 + D.pinnedEndgame - (B - 10 + 3)},
        {"a check along another ray pins nothing", "k7/8/8/8/8/8/4N3/r3K3 w - - 0 1", N + 30 - (R + 13)},
    };
    evaltest::expectScores(std::begin(cases), std::end(cases), w);
}

// Bishop mobility starts at -4 and adds one per square reached. The ray runs on through an enemy
// knight or rook, counting its square, but stops before a pawn. A bishop with no square at all
// loses another 40, as on c1.
TEST(PieceTerms, BishopMobility) {
    const P w = onlyWeights({&P::bishopLineOnMajor});
    // Bishop a2 (table -10) beside its king b1 (endgame table 10): one open diagonal b3..g8.
    const ScoreCase cases[] = {
        {"c1 shut in by b2 and d2", "k7/8/8/8/8/8/1P1P4/K1B5 w - - 0 1", B + 2 * Pawn_ - 20 - 4 + 0 - 40},
        {"three squares, a knight, two squares: -4+3+1+2", "k7/8/4n3/8/8/8/B7/1K6 w - - 0 1",
         B - 10 + 2 + 10 - (N + 5)},
        {"a rook in the knight's place adds the line bonus", "k7/8/4r3/8/8/8/B7/1K6 w - - 0 1",
         B - 10 + (2 + D.bishopLineOnMajor) + 10 - (R + 14)},
        {"an enemy pawn ends the diagonal uncounted", "k7/8/8/3p4/8/8/B7/1K6 w - - 0 1",
         B - 10 - 2 + 10 - (Pawn_ + 8)},
    };
    evaltest::expectScores(std::begin(cases), std::end(cases), w);
}

// The bonus asks whether the bishop sees a square beside the enemy king, even one held by a pawn
// that mobility leaves out. With the diagonal open it reaches 9 squares, 9 - 4 = 5; the own pawn
// on e5 cuts that to 7, hence 3, and hides g7.
TEST(PieceTerms, BishopKingZone) {
    const P w = onlyWeights({&P::bishopKingZone});
    // Bishop c3 (table 5) looks along the long diagonal at g7, next to the Black king.
    const ScoreCase cases[] = {
        {"g7 is seen, occupied or not", "7k/6p1/8/8/8/2B5/8/7K w - - 0 1", B + 5 + 5 + D.bishopKingZone - Pawn_},
        {"an own pawn on e5 hides it", "7k/6p1/8/4P3/8/2B5/8/7K w - - 0 1", B + 5 + 3 + Pawn_ + 20 - Pawn_},
    };
    evaltest::expectScores(std::begin(cases), std::end(cases), w);
}

// Rook mobility is the plain count of squares: 13 from d1 beside the king on a1, 7 once an own
// pawn stands on d3. Only pawns decide whether a file is open, so the queen on d5 leaves it open
// and adds the line bonus. For Black the seventh rank is rank 2.
TEST(PieceTerms, RookFileRankAndMobility) {
    const P w = onlyWeights({&P::rookOpenFile, &P::rookHalfOpenFile, &P::rookOnSeventh, &P::rookLineOnRoyal});
    const ScoreCase cases[] = {
        {"open file", "k7/8/8/8/8/8/8/K2R4 w - - 0 1", R + 13 + D.rookOpenFile},
        {"Black pawns only", "k7/8/3p4/8/8/8/8/K2R4 w - - 0 1", R + 10 + D.rookHalfOpenFile - (Pawn_ - 10)},
        {"own pawn on the file", "k7/8/8/8/8/3P4/8/K2R4 w - - 0 1", R + 7 + Pawn_ - 10},
        {"Black rook, open file", "k2r4/8/8/8/8/8/8/K7 w - - 0 1", -(R + 13 + D.rookOpenFile)},
        {"Black rook, White pawns only", "k2r4/8/8/8/8/3P4/8/K7 w - - 0 1",
         Pawn_ - 10 - (R + 10 + D.rookHalfOpenFile)},
        {"White rook on the seventh", "7k/R7/8/8/8/8/8/7K w - - 0 1", R + 14 + D.rookOpenFile + D.rookOnSeventh},
        {"Black rook on the second", "7k/8/8/8/8/8/r7/7K w - - 0 1", -(R + 14 + D.rookOpenFile + D.rookOnSeventh)},
        {"the file runs on through a queen, with the line bonus", "k7/8/8/3q4/8/8/8/K2R4 w - - 0 1",
         R + 13 + D.rookLineOnRoyal + D.rookOpenFile - Q},
    };
    evaltest::expectScores(std::begin(cases), std::end(cases), w);
}

// The third argument of whiteScore sets the history length, and the rows sit on both sides of the
// switch: 19 plies still use the early weight, 20 the later one.
TEST(PieceTerms, KnightClosenessFollowsTheHistoryLength) {
    const P w = onlyWeights({&P::knightNearEnemyEarly, &P::knightNearEnemy, &P::knightKingDistance});
    // Knight g1 (table -30), king e1 two steps away (endgame table 30), Black pawns e3 and h3 in reach.
    const char* fen = "k7/8/8/8/8/4p2p/8/4K1N1 w - - 0 1";
    // All that stays the same whatever the history length. The two pawns bring 2 * 100 - 10 + 18 =
    // 208 for Black, -10 for h3 and 18 for e3; the closeness weight is then added once per pawn,
    // hence the factor 2 below.
    const int rest = N - 30 + 2 * D.knightKingDistance + 30 - (2 * Pawn_ - 10 + 18);
    struct Case { int plies; int perPiece; };
    const Case cases[] = {{0, D.knightNearEnemyEarly}, {19, D.knightNearEnemyEarly}, {20, D.knightNearEnemy}};
    for (const auto& c : cases) EXPECT_EQ(evaltest::whiteScore(fen, w, c.plies), rest + 2 * c.perPiece) << c.plies;
}

// A Black pawn spoils the outpost only from a neighbouring file and a rank it can still attack
// from: d6 can take on e5, d5 has already gone past. The queen on h7 puts White in the middlegame,
// where the bonus is not given.
TEST(PieceTerms, KnightOutpostInTheEndgame) {
    const P w = onlyWeights({&P::knightOutpost});
    // Knight e5: table 20.
    const ScoreCase cases[] = {
        {"no Black pawn beside it", "k7/8/8/4N3/8/8/8/K7 w - - 0 1", N + 20 + D.knightOutpost},
        {"a Black pawn level with it cannot attack it", "k7/8/8/3pN3/8/8/8/K7 w - - 0 1",
         N + 20 + D.knightOutpost - (Pawn_ + 8)},
        {"a Black pawn ahead on the d-file can", "k7/8/3p4/4N3/8/8/8/K7 w - - 0 1", N + 20 - (Pawn_ - 10)},
        {"never in the middlegame", "k7/7q/8/4N3/8/8/8/K7 w - - 0 1", N + 20 - Q},
        {"Black knight e4", "k7/8/8/8/4n3/8/8/K7 w - - 0 1", -(N + 20 + D.knightOutpost)},
    };
    evaltest::expectScores(std::begin(cases), std::end(cases), w);
}

}  // namespace
}  // namespace qev
