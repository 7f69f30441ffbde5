/*
 * Checks in two steps how lines of chess engine output become labels. The first test feeds lines
 * to readJudgement and compares the mate flag, the score and the win, draw and loss counts, or
 * expects no judgement. The second passes judgements on to whiteScore and compares White's share,
 * from 0 to 1, with either side to move and with the counts used or ignored.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "board/Types.h"
#include "tuning/EngineLabels.h"

namespace qev {
namespace {

TEST(EngineLabels, InfoLinesGiveTheirScoreAndWinDrawLoss) {
    // mate, score and hasWdl are compared only for a scored line, and the three counts only where
    // hasWdl is set; elsewhere their values are fillers.
    const struct {
        const char* line;
        bool scored;
        bool mate;
        int score;
        bool hasWdl;
        int wins, draws, losses;
    } cases[] = {
        {"info depth 12 seldepth 18 multipv 1 score cp 31 wdl 112 846 42 nodes 5021 nps 500000 pv e2e4 e7e5", true,
         false, 31, true, 112, 846, 42},
        {"info depth 7 seldepth 9 score cp -120 lowerbound nodes 4100 time 3 nps 1366666 hashfull 0 pv d7d5", true,
         false, -120, false, 0, 0, 0},
        {"info depth 9 score mate -3 wdl 0 0 1000 nodes 900", true, true, -3, true, 0, 0, 1000},
        {"info depth 0 score mate 0", true, true, 0, false, 0, 0, 0},
        {"info depth 5 score mate 2 pv a1a8 wdl 1 2 3", true, true, 2, false, 0, 0, 0},  // moves, not a wdl
        {"info string score cp 50", false, false, 0, false, 0, 0, 0},
        {"info depth 3 currmove e2e4 currmovenumber 1", false, false, 0, false, 0, 0, 0},
        {"info depth 3 score cp", false, false, 0, false, 0, 0, 0},
        {"info depth 3 score cp high", false, false, 0, false, 0, 0, 0},
        {"bestmove e2e4 ponder e7e5", false, false, 0, false, 0, 0, 0},
        {"information score cp 10", false, false, 0, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::optional<EngineJudgement> judgement = readJudgement(c.line);
        // ASSERT leaves the test on a mismatch, so the accesses below cannot reach an empty
        // optional.
        ASSERT_EQ(judgement.has_value(), c.scored);
        if (!c.scored) continue;
        EXPECT_EQ(judgement->mate, c.mate);
        EXPECT_EQ(judgement->score, c.score);
        EXPECT_EQ(judgement->hasWdl, c.hasWdl);
        if (!c.hasWdl) continue;
        EXPECT_EQ(judgement->wins, c.wins);
        EXPECT_EQ(judgement->draws, c.draws);
        EXPECT_EQ(judgement->losses, c.losses);
    }
}

// Every judgement is the side to move's: Black's is turned into White's.
TEST(EngineLabels, WhiteScoreFromWdlScoreOrMateForEitherSideToMove) {
    // 1 / 1.1 is about 0.909 for the side that is ahead, which leaves about 0.091 for the other.
    const double fourHundred = 1.0 / (1.0 + std::pow(10.0, -1.0));  // 400 centipawns: ten to one
    const struct {
        const char* line;
        // When true, counts in the line win over its score: 600 wins, 300 draws and 100 losses
        // give (600 + 300 / 2) / 1000 = 0.75. When false they are ignored, so a mate in 1 with
        // 1000 draws still gives 1.
        bool useWdl;
        double white;  // White to move
        double black;  // the same judgement with Black to move
    } cases[] = {
        {"info score cp 0", true, 0.5, 0.5},
        {"info score cp 400", true, fourHundred, 1.0 - fourHundred},
        {"info score cp -400", true, 1.0 - fourHundred, fourHundred},
        {"info score mate 3", true, 1.0, 0.0},
        {"info score mate -2", true, 0.0, 1.0},
        {"info score mate 0", true, 0.0, 1.0},  // the side to move is mated
        {"info score cp 400 wdl 600 300 100", true, 0.75, 0.25},
        {"info score cp 400 wdl 0 1000 0", true, 0.5, 0.5},
        {"info score mate -5 wdl 0 0 1000", true, 0.0, 1.0},
        {"info score cp 400 wdl 600 300 100", false, fourHundred, 1.0 - fourHundred},
        {"info score mate 1 wdl 0 1000 0", false, 1.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.line << (c.useWdl ? "" : " (score only)"));
        const std::optional<EngineJudgement> judgement = readJudgement(c.line);
        ASSERT_TRUE(judgement.has_value());
        // In each row white and black add up to 1, so a missing or doubled change of side shows.
        // The tolerance covers rounding in the power and the divisions.
        EXPECT_NEAR(whiteScore(*judgement, White, c.useWdl), c.white, 1e-12);
        EXPECT_NEAR(whiteScore(*judgement, Black, c.useWdl), c.black, 1e-12);
    }
}

}  // namespace
}  // namespace qev
