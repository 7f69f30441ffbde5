#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/Board.h"
#include "board/Random.h"
#include "frontend/Engine.h"
#include "tuning/TestAndTune.h"
#include "support/WorkingDirectory.h"

namespace qev {
namespace {

// Two default engines in a position of the test's choice, ready for playGame.
struct Match {
    explicit Match(const char* fen) {
        for (Engine* engine : {&first, &second}) {
            engine->newGame(true);
            std::string error;
            EXPECT_TRUE(engine->board->setFromFen(fen, error)) << error;
        }
        tools.engine1 = &first;
        tools.engine2 = &second;
        seedRandom(7);
    }

    Engine first;
    Engine second;
    TestAndTune tools;
};

constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The moves after the start moves, made in turn from the initial position, are legal and reach
// the position on both engines' boards.
void expectGameReplays(const std::smatch& moves, std::initializer_list<const char*> startMoves, Match& match) {
    Board replay;
    for (const char* start : startMoves) replay.makeMove(parseMove(replay, start));
    for (std::size_t i = 1; i < moves.size(); ++i) {
        const Move played = parseMove(replay, moves[i].str());
        ASSERT_FALSE(played.isEmpty()) << moves[i];
        replay.makeMove(played);
    }
    EXPECT_EQ(replay.toFen(), match.first.board->toFen());
    EXPECT_EQ(replay.toFen(), match.second.board->toFen());
}

using GameFile = testing::InFreshDirectory;

TEST_F(GameFile, HeaderHasTheEightTagPairsAndAnEmptyLine) {
    setenv("TZ", "UTC", 1);
    tzset();
    std::FILE* file = std::fopen("game.pgn", "w");
    ASSERT_NE(file, nullptr);
    writeGameHeader(file, 3, "Engine 2", "Engine 1", 86399);
    std::fclose(file);
    EXPECT_EQ(read("game.pgn"),
              "[Event \"QEVC Test\"]\n[Site \"Home\"]\n[Date \"1970.01.01\"]\n[Round \"3\"]\n"
              "[White \"Engine 2\"]\n[Black \"Engine 1\"]\n[Result \"*\"]\n[Time \"23:59:59\"]\n\n");
}

TEST_F(GameFile, StoppedGameWritesFourFullMovesALineAndCountsNoWin) {
    Match match(StartFen);
    std::FILE* file = std::fopen("game.pgn", "w");
    ASSERT_NE(file, nullptr);
    ::testing::internal::CaptureStdout();
    match.tools.playGame(true, 30, file, "Engine 1 wins", "Engine 2 wins", 5);
    const std::string console = ::testing::internal::GetCapturedStdout();
    std::fclose(file);

    EXPECT_EQ(console, ".....");  // one dot per full move and no result line
    EXPECT_EQ(match.tools.engine1Wins, 0);
    EXPECT_EQ(match.tools.engine2Wins, 0);
    const std::string text = read("game.pgn");
    const std::string move = "([a-h][1-8][a-h][1-8][QRBN]?) ";
    const std::regex layout("1\\. " + move + move + "2\\. " + move + move + "3\\. " + move + move + "4\\. " + move +
                            move + "\n5\\. " + move + move + "\\*");
    std::smatch moves;
    ASSERT_TRUE(std::regex_match(text, moves, layout)) << text;

    // The text is the game both engines played: every move legal in turn from the start.
    expectGameReplays(moves, {}, match);
}

TEST_F(GameFile, StartMovesAreTheGamesFirstMovesAndCountTowardsTheLimit) {
    // Three plies leave Black to move: engine 2, Black, plays on from there.
    Match match(StartFen);
    std::FILE* file = std::fopen("game.pgn", "w");
    ASSERT_NE(file, nullptr);
    ::testing::internal::CaptureStdout();
    match.tools.playGame(true, 30, file, "Engine 1 wins", "Engine 2 wins", 3, {"e2e4", "c7c5", "g1f3"});
    const std::string console = ::testing::internal::GetCapturedStdout();
    std::fclose(file);

    EXPECT_EQ(console, "...");
    const std::string text = read("game.pgn");
    const std::string move = "([a-h][1-8][a-h][1-8][QRBN]?) ";
    const std::regex layout("1\\. e2e4 c7c5 2\\. g1f3 " + move + "3\\. " + move + move + "\\*");
    std::smatch moves;
    ASSERT_TRUE(std::regex_match(text, moves, layout)) << text;
    expectGameReplays(moves, {"e2e4", "c7c5", "g1f3"}, match);
}

TEST_F(GameFile, MateStalemateOrResignationEndsTheGame) {
    // Re8 mates at once; with the rooks doubled, Re8+ Rxe8 Rxe8 mates, and Black resigns
    // as soon as it sees that.
    constexpr const char* MateInOne = "6k1/5ppp/8/8/8/8/5PPP/4R1K1 w - - 0 1";
    constexpr const char* MateInTwo = "3r2k1/5ppp/8/8/8/8/4RPPP/4R1K1 w - - 0 1";
    struct Case {
        const char* fen;
        bool engine1White;
        int engine1Wins;
        int engine2Wins;
        const char* console;
        const char* moveText;
        std::vector<std::string> startMoves = {};
    };
    const Case cases[] = {
        {MateInOne, true, 1, 0, ".\nEngine 1 wins\n", "1. e1e8 *"},
        {MateInOne, false, 0, 1, ".\nEngine 2 wins\n", "1. e1e8 *"},
        {MateInTwo, true, 1, 0, ".\nEngine 1 wins\n", "1. e2e8 *"},
        // White's only move, Kxb2, stalemates Black: the game ends drawn after it.
        {"7k/5Q2/8/8/8/8/Pb6/KN6 w - - 0 1", true, 0, 0, ".\nDraw\n", "1. a1b2 *"},
        // Start moves that mate end the game before either engine thinks.
        {StartFen, true, 0, 1, "..\nEngine 2 wins\n", "1. f2f3 e7e5 2. g2g4 d8h4 *", {"f2f3", "e7e5", "g2g4", "d8h4"}},
        {StartFen, false, 1, 0, "..\nEngine 1 wins\n", "1. f2f3 e7e5 2. g2g4 d8h4 *", {"f2f3", "e7e5", "g2g4", "d8h4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        SCOPED_TRACE(c.engine1White);
        Match match(c.fen);
        std::FILE* file = std::fopen("game.pgn", "w");
        ASSERT_NE(file, nullptr);
        ::testing::internal::CaptureStdout();
        match.tools.playGame(c.engine1White, 300, file, "Engine 1 wins", "Engine 2 wins", GameMoveLimit, c.startMoves);
        const std::string console = ::testing::internal::GetCapturedStdout();
        std::fclose(file);

        EXPECT_EQ(console, c.console);
        EXPECT_EQ(match.tools.engine1Wins, c.engine1Wins);
        EXPECT_EQ(match.tools.engine2Wins, c.engine2Wins);
        EXPECT_EQ(read("game.pgn"), c.moveText);
    }
}

using TestTool = testing::InFreshDirectory;

TEST_F(TestTool, NoGamesWritesOnlyTheTotals) {
    TestAndTune tools;
    ::testing::internal::CaptureStdout();
    tools.testGames(0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(read(TestingFileName), "\n\nEngine 1 wins: 0\nEngine 2 wins: 0\nDraws: 0\n");
    EXPECT_EQ(tools.engine1, nullptr);
    EXPECT_EQ(tools.engine2, nullptr);
}

}  // namespace
}  // namespace qev
