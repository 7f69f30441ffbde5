#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "board/Board.h"
#include "board/Move.h"
#include "support/Texts.h"
#include "tuning/MatchScore.h"

namespace qev {
namespace {

using testing::knightShuffle;
using testing::lines;

std::string game(const std::string& white, const std::string& black, const std::string& result,
                 const std::string& moves, const std::string& round = "1") {
    return "[Event \"QEVC Test\"]\n[Site \"Home\"]\n[Round \"" + round + "\"]\n[White \"" + white + "\"]\n[Black \"" +
           black + "\"]\n[Result \"" + result + "\"]\n\n" + moves + "\n\n";
}

std::string numbered(const std::vector<std::string>& plies) {
    std::string text;
    for (std::size_t i = 0; i < plies.size(); ++i) {
        if (i % 2 == 0) text += std::to_string(i / 2 + 1) + ". ";
        text += plies[i] + " ";
    }
    return text;
}

TEST(EloEstimate, LogisticScoreWithAnIntervalThatNeverCollapses) {
    struct Case {
        int wins, losses, draws;
        double elo, low, high, superiority;
    };
    // Worked out apart from the code: score s, Elo -400 log10(1/s - 1), the interval from
    // s +- 1.96 sqrt(v / n) with v the variance of one game's points once a win, a draw and a
    // loss are added to the counts (12, 8, 10: 13, 11, 9 of 33, v = 0.163010), LOS from wins and losses.
    const Case cases[] = {
        {12, 8, 10, 46.6022, -54.5049, 156.5029, 0.814453},
        // 4, 3, 2 of 9: mean 5.5 / 9, v = 0.154321, s = 2/3 +- 0.314346.
        {3, 1, 2, 120.4120, -105.7561, 685.1292, 0.841345},
        {1, 3, 2, -120.4120, -685.1292, 105.7561, 0.158655},
        // Draws alone: v = 0.5 / 13, 0.5 +- 1.96 sqrt(1 / 260) = 0.5 +- 0.121553.
        {0, 0, 10, 0, -86.1884, 86.1884, std::numeric_limits<double>::quiet_NaN()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.wins << " " << c.losses << " " << c.draws);
        const EloEstimate estimate = estimateElo(c.wins, c.losses, c.draws);
        EXPECT_NEAR(estimate.elo, c.elo, 1e-3);
        EXPECT_NEAR(estimate.low, c.low, 1e-3);
        EXPECT_NEAR(estimate.high, c.high, 1e-3);
        if (std::isnan(c.superiority)) EXPECT_TRUE(std::isnan(estimate.superiority));  // no win and no loss
        else EXPECT_NEAR(estimate.superiority, c.superiority, 1e-5);
    }
    // Beyond the reach of the model: an interval past 0 or 1 points is unbounded on that side.
    const EloEstimate lopsided = estimateElo(1, 2, 1);
    EXPECT_TRUE(std::isinf(lopsided.low) && lopsided.low < 0);
    EXPECT_NEAR(lopsided.high, 223.0836, 1e-3);
    // A clean sweep: infinite Elo, but a bounded low end: 6, 1, 1 of 8, v = 0.121094,
    // 1 - 1.96 sqrt(v / 5) = 0.694984.
    const EloEstimate sweep = estimateElo(5, 0, 0);
    EXPECT_TRUE(std::isinf(sweep.elo) && std::isinf(sweep.high));
    EXPECT_NEAR(sweep.low, 143.0601, 1e-3);
    EXPECT_TRUE(std::isnan(estimateElo(0, 0, 0).elo));
}

TEST(MatchScore, CountsResultTagsPerPlayerAndUnfinishedGamesApart) {
    const std::string file =
        game("Alice", "Bob", "1-0", "1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0") +
        game("Bob", "Alice", "1/2-1/2", "1. d4 {a comment} d5 (1... Nf6 2. c4) 2. c4 $1 e6 1/2-1/2") +
        game("Alice", "Carol", "1-0", "1. e4 1-0") + game("Carol", "Alice", "0-1", "1. e4 0-1") +
        game("Bob", "Carol", "0-1", "; a comment line\n1. e4 0-1") + game("Alice", "Bob", "0-1", "0-1") +
        game("Carol", "Bob", "*", "1. e4 e5 *") + game("Alice", "Carol", "1/2-1/2", "1/2-1/2") + "%escaped line\n";
    const Scores scores = scoreFiles({readPgn(file)});
    ASSERT_EQ(scores.players.size(), 3u);
    EXPECT_EQ(scores.unfinished, 1);
    EXPECT_TRUE(scores.notes.empty());
    const std::vector<std::string> table = lines(scoreTable(scores));
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(table[0], "player  games   wins losses  draws   score     Elo       95% interval    LOS     *");
    // The intervals of 3-1-2 and 1-2-1 as EloEstimate works them out.
    EXPECT_EQ(table[1], "Alice       6      3      1      2   66.7%  +120.4   -105.8 to +685.1  84.1%     0");
    EXPECT_EQ(table[2], "Bob         4      1      2      1   37.5%   -88.7     -inf to +223.1  28.2%     1");
    EXPECT_EQ(table[3], "Carol       4      1      2      1   37.5%   -88.7     -inf to +223.1  28.2%     1");
    EXPECT_EQ(table[4], "unfinished games (*), not counted above: 1");
}

// A game of the tools as the moves end it, with the side to move last the one that decided.
TEST(MatchScore, JudgesTheToolsGamesFromTheirMoves) {
    // A game that reaches the stop, 120 moves a side, with no repetition at its end.
    std::vector<std::string> long_;
    {
        Board board;
        std::mt19937 draws(11);
        while (long_.size() < 240) {
            const auto moves = board.generateMoves();
            ASSERT_GT(moves->count, 0);
            const Move move = moves->moves[draws() % static_cast<unsigned>(moves->count)];
            long_.push_back(moveToText(move));
            board.makeMove(move);
        }
    }
    const std::vector<std::string> short_(long_.begin(), long_.end() - 2);
    struct Case {
        std::string moves;
        Outcome outcome;
    };
    const Case cases[] = {
        {"1. f2f3 e7e5 2. g2g4 d8h4 *", Outcome::BlackWins},  // mate on the board
        // Stalemate after White's tenth move.
        {numbered({"e2e3", "a7a5", "d1h5", "a8a6", "h5a5", "h7h5", "h2h4", "a6h6", "a5c7", "f7f6", "c7d7", "e8f7",
                   "d7b7", "d8d3", "b7b8", "d3h7", "b8c8", "f7g6", "c8e6"}) + "*",
         Outcome::Draw},
        {"1. e2e4 e7e5 2. g1f3 *", Outcome::WhiteWins},  // Black, to move, gave up
        {"1. e2e4 e7e5 *", Outcome::BlackWins},
        // The start stands for the third time after eight plies.
        {numbered(knightShuffle(8)) + "*", Outcome::Draw},
        // Earlier versions played one more ply: the position before the last move stood three times.
        {numbered(knightShuffle(9)) + "*", Outcome::Draw},
        {numbered(knightShuffle(7)) + "*", Outcome::WhiteWins},
        {numbered(long_) + "*", Outcome::Draw},  // stopped after 120 moves a side
        {numbered(short_) + "*", Outcome::BlackWins},
        {"1. e4 e5 *", Outcome::Unfinished},  // not the tools' notation
        {"1. e2e4 e2e4 *", Outcome::Unfinished},  // no legal game
        {"1. e2e4 e7e5 ", Outcome::Unfinished},  // cut off: no termination
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moves);
        const PgnFile file = readPgn(game("Engine 1", "Engine 2", "*", c.moves));
        ASSERT_EQ(file.games.size(), 1u);
        EXPECT_EQ(judgeGame(file.games[0]), c.outcome);
    }
}

// Two moves a side, White to move: a resignation, unless the game was stopped after two moves.
TEST(MatchScore, MoveLimitOfTheGameOrOfTheScorerMakesTheStopADraw) {
    const std::string moves = "1. e2e4 e7e5 2. g1f3 b8c6 *";
    const auto tagged = [&](const char* limit) {
        std::string text = game("Engine 1", "Engine 2", "*", moves);
        return text.insert(text.find("\n\n") + 1, std::string("[MoveLimit \"") + limit + "\"]\n");
    };
    struct Case {
        std::string text;
        int scorerLimit;  // 0: none given
        Outcome outcome;
    };
    const Case cases[] = {
        {game("Engine 1", "Engine 2", "*", moves), 0, Outcome::BlackWins},
        {game("Engine 1", "Engine 2", "*", moves), 2, Outcome::Draw},
        {tagged("2"), 0, Outcome::Draw},
        {tagged("3"), 2, Outcome::BlackWins},  // the game's own tag wins over the scorer's limit
        {tagged("x2"), 0, Outcome::BlackWins},  // no number: no limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " scored with " + std::to_string(c.scorerLimit));
        PgnFile file = readPgn(c.text);
        ASSERT_EQ(file.games.size(), 1u);
        if (c.scorerLimit > 0) setMoveLimit(file, c.scorerLimit);
        EXPECT_EQ(judgeGame(file.games[0]), c.outcome);
    }
}

TEST(MatchScore, MatchPlayedAgainAfterItWasCutOffCountsApart) {
    // Member 3's match: cut off in round 2 and played again; then cut off in round 1 and played again.
    const std::string file = game("Member 3", "Member 9", "*", "1. e2e4 e7e5 *", "1") +
                             game("Member 9", "Member 3", "*", "1. e2e4 *", "2") +
                             game("Member 3", "Member 20", "*", "1. d2d4 *", "1") +
                             game("Member 3", "Member 20", "*", "1. e2e4 *", "1") +
                             game("Member 20", "Member 3", "*", "1. e2e4 e7e5 *", "2") +
                             game("Member 4", "Member 5", "*", "1. e2e4 *", "1");
    const std::vector<Outcome> outcomes = fileOutcomes(readPgn(file));
    const std::vector<Outcome> expected = {Outcome::BlackWins, Outcome::Unfinished, Outcome::Unfinished,
                                           Outcome::WhiteWins, Outcome::BlackWins,  Outcome::WhiteWins};
    EXPECT_EQ(outcomes, expected);
}

TEST(MatchScore, TotalsOfAWholeTestRunCountAndAreCheckedAgainstTheMoves) {
    const std::string games = game("Engine 1", "Engine 2", "*", "1. e2e4 e7e5 2. g1f3 *", "1") +
                              game("Engine 2", "Engine 1", "*", "1. f2f3 e7e5 2. g2g4 d8h4 *", "2") +
                              game("Engine 1", "Engine 2", "*", numbered(knightShuffle(9)) + "*", "3");
    const PgnFile agreeing = readPgn(games + "Engine 1 wins: 2\nEngine 2 wins: 0\nDraws: 1\n");
    ASSERT_TRUE(agreeing.hasTotals);
    Scores scores = scoreFiles({agreeing});
    EXPECT_TRUE(scores.notes.empty());
    ASSERT_EQ(scores.players.size(), 2u);
    EXPECT_EQ(scores.players[0].name, "Engine 1");
    EXPECT_EQ(scores.players[0].wins, 2);
    EXPECT_EQ(scores.players[0].draws, 1);
    EXPECT_EQ(scores.players[1].losses, 2);

    // Two runs' files add up; totals the moves contradict still count, with a note.
    scores = scoreFiles({agreeing, readPgn(games + "Engine 1 wins: 0\nEngine 2 wins: 1\nDraws: 2\n")});
    ASSERT_EQ(scores.notes.size(), 1u);
    EXPECT_EQ(scores.notes[0].rfind("file 2: its totals (0, 1, 2)", 0), 0u) << scores.notes[0];
    EXPECT_EQ(scores.players[0].wins, 2);
    EXPECT_EQ(scores.players[0].losses, 1);
    EXPECT_EQ(scores.players[0].draws, 3);

    // Without its totals a test file is judged game by game; a game after the totals undoes them.
    EXPECT_FALSE(readPgn(games).hasTotals);
    EXPECT_FALSE(readPgn(games + "Engine 1 wins: 2\nEngine 2 wins: 0\nDraws: 1\n" + games).hasTotals);
    EXPECT_FALSE(readPgn(games + "Engine 1 wins: 2\nDraws: 1\n").hasTotals);
    EXPECT_EQ(scoreFiles({readPgn(games)}).players[0].wins, 2);
}

// Other tools' PGN: SAN with annotations after a move reads as the bare moves; coordinates
// only without sanToo, and any other text after a move is refused.
TEST(MatchScore, MoveTextReadsAnnotatedSan) {
    struct Case {
        const char* text;
        bool sanToo;
        const char* played;  // the moves played, in coordinates; empty when the text is refused
    };
    const Case cases[] = {
        {"1. e4! e5? 2. Nf3!? Nc6?! 3. Bb5!! a6?? 4. O-O!?", true, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 e1g1"},
        {"1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6?? 4. Qxf7#!", true, "e2e4 e7e5 d1h5 b8c6 f1c4 g8f6 h5f7"},
        {"1.e2e4 e7e5 2.0-0", true, ""},
        {"1. e4!", false, ""},
        {"1. e4!x", true, ""},
        {"1. e4 !", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Board board;
        std::string played;
        const bool read = playMoveText(c.text, board, c.sanToo, [&](const Move& move) {
            if (!played.empty()) played += ' ';
            played += moveToText(move);
        });
        EXPECT_EQ(read, *c.played != '\0');
        if (read) {
            EXPECT_EQ(played, c.played);
        }
    }
}

}  // namespace
}  // namespace qev
