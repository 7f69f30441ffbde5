#include <gtest/gtest.h>

#include "EvalFixture.h"

namespace qev {
namespace {

using evaltest::ScoreCase;

// Default weights, but the lone Black queen (d8) is worth a whole set of pieces:
// 2 x 330 + 2 x 350 + 2 x 520 + 1200 = 3600. White, without pieces, keeps the Black king
// (a8) in the endgame at 0, so each sum is the White king's scaled placement and the pawns.
TEST(KingSafety, ShieldAndStormScaledByEnemyPieces) {
    EvaluationParameters w;
    w.queenValue = 3600;
    const int M = w.queenValue;
    const auto scaled = [M](int placement) { return placement * M / 3100; };
    const ScoreCase cases[] = {
        {"g1 behind f2 g2 h2: 46", "k2q4/5ppp/8/8/8/8/5PPP/6K1 w - - 0 1", scaled(40) - M},
        {"h-pawn on h3: 34, plus the pawn's table 1", "k2q4/5ppp/8/8/8/7P/5PP1/6K1 w - - 0 1",
         scaled(40 + w.shieldPawnAdvancedOne) + 1 - M},
        {"no h-pawns at all: 40-25-15", "k2q4/5pp1/8/8/8/8/5PP1/6K1 w - - 0 1",
         scaled(40 + w.shieldPawnMissing + w.stormFileOpen) - M},
        {"no g- or h-pawns: -46, truncated towards zero", "k2q4/5p2/8/8/8/8/5P2/6K1 w - - 0 1",
         scaled(40 + 2 * (w.shieldPawnMissing + w.stormFileOpen)) + w.isolatedPawnFileF - w.backwardPawn - M},
        {"the f-file counts half: (-25-15)/2", "k2q4/6pp/8/8/8/8/6PP/6K1 w - - 0 1",
         scaled(40 + (w.shieldPawnMissing + w.stormFileOpen) / 2) - M},
        {"e1 beside a pawnless d-file, no shield", "k2q4/4pp2/8/8/8/8/4PP2/4K3 w - - 0 1",
         scaled(0 + w.kingOpenFile) - M},
        {"c1 behind a2 b2 c2", "k2q4/ppp5/8/8/8/8/PPP5/2K5 w - - 0 1", scaled(40) - M},
        {"the attacker term is not scaled", "k7/q4ppp/8/8/8/8/6PP/6K1 w - - 0 1",
         scaled(40 + w.shieldPawnMissing / 2) + w.kingAttacker - w.pawnValue - M},
    };
    EXPECT_EQ(scaled(40), 46);
    EXPECT_EQ(scaled(30), 34);
    EXPECT_EQ(scaled(-40), -46);
    evaltest::expectScores(std::begin(cases), std::end(cases), w);
}

TEST(KingSafety, BlackKingMirrorsTheShield) {
    EvaluationParameters w;
    w.queenValue = 3600;
    // Colours swapped from the h3 case above: the Black king g8 with its h-pawn on h6.
    EXPECT_EQ(evaltest::whiteScore("6k1/5pp1/7p/8/8/8/5PPP/K2Q4 w - - 0 1", w),
              w.queenValue - (34 + 1));
}

TEST(KingSafety, AttackersPerCheck) {
    const EvaluationParameters w = evaltest::onlyWeights({&EvaluationParameters::kingAttacker});
    const int R = w.rookValue, N = w.knightValue;
    // King e1 (endgame table 30); the rook e8 reaches 13 squares.
    const ScoreCase cases[] = {
        {"single check", "k3r3/8/8/8/8/8/8/4K3 w - - 0 1", 30 + w.kingAttacker - (R + 13)},
        {"double check", "k3r3/8/8/8/8/3n4/8/4K3 w - - 0 1", 30 + 2 * w.kingAttacker - (R + 13 + N + 5)},
    };
    evaltest::expectScores(std::begin(cases), std::end(cases), w);
}

TEST(KingSafety, EndgameTableOnceEnemyPiecesAreGone) {
    // A rook and a knight (850) leave White in the endgame: the king on e4 scores 60 whatever the pawns.
    const EvaluationParameters w = evaltest::onlyWeights({});
    const int black = w.rookValue + 10 + w.knightValue + 10;  // rook d5 reaches 10 squares; knight e5 table 10
    const ScoreCase cases[] = {
        {"no pawns", "k7/8/8/3rn3/4K3/8/8/8 w - - 0 1", 60 - black},
        {"pawns g2 h2", "k7/8/8/3rn3/4K3/8/6PP/8 w - - 0 1", 60 + 2 * w.pawnValue - black},
    };
    evaltest::expectScores(std::begin(cases), std::end(cases), w);
}

}  // namespace
}  // namespace qev
