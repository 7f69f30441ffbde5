#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "board/Board.h"
#include "board/Random.h"
#include "eval/WeightsFile.h"
#include "frontend/Engine.h"
#include "search/HelperThread.h"
#include "search/Search.h"
#include "support/Boards.h"
#include "support/Process.h"
#include "support/Texts.h"

namespace qev {
namespace {

constexpr int NoTimeLimit = INT_MAX;

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.newGame(true);
        seedRandom(3);
    }
    void setPosition(const char* fen) {
        std::string error;
        ASSERT_TRUE(engine.board->setFromFen(fen, error)) << error;
    }
    void play(const std::string& moves) { testing::play(*engine.board, moves); }
    bool isLegalHere(const Move& move) {
        const auto list = engine.board->generateMoves();
        for (int i = 0; i < list->count; ++i) {
            if (moveToText(list->moves[i]) == moveToText(move) && list->moves[i].colour == move.colour) return true;
        }
        return false;
    }
    std::string resultLine() { return Engine::resultText(engine.result); }

    Engine engine;
};

TEST_F(EngineTest, ResultTexts) {
    EXPECT_EQ(resultLine(), "");
    const char* expected[] = {"1/2-1/2 {Draw by repetition}\n", "1/2-1/2 {Stalemate}\n", "1-0 {Black resigns}\n",
                              "1-0 {White mates}\n", "0-1 {White resigns}\n", "0-1 {Black mates}\n",
                              "1/2-1/2 {Draw by fifty move rule}\n", ""};
    for (int code = 0; code <= inProgress; ++code) EXPECT_STREQ(Engine::resultText(code), expected[code]);
    EXPECT_STREQ(Engine::resultText(-1), "");
    EXPECT_STREQ(Engine::resultText(8), "");
}

TEST_F(EngineTest, MateInOneIsReturnedAsAMoveToPlay) {
    setPosition("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
    // The first iteration meets the mate in the quiescence search, which scores it 10000;
    // the mate score ends the iterations, and the move is still to be played.
    const Move move = engine.think(NoTimeLimit, 12);
    EXPECT_EQ(moveToText(move), "a1a8");
    EXPECT_EQ(move.orderMark, 10000);
    EXPECT_EQ(engine.depth, 1);
    EXPECT_EQ(engine.result, inProgress);
    engine.board->makeMove(move);
    EXPECT_EQ(resultOnBoard(*engine.board), whiteMates);

    // The full-width search finds it from depth 2 on, at ply 1, when no quiescence entry
    // of the mated position answers first.
    engine.newGame(true);
    setPosition("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
    engine.search->searchIteration(*engine.board, 2, -MateScore, MateScore, NoDeadline);
    EXPECT_EQ(moveToText(engine.search->previousPV[0]), "a1a8");
    EXPECT_EQ(engine.search->previousPV[0].orderMark, 9999);
}

TEST_F(EngineTest, ResultOnBoardNamesMateAndStalemateOnly) {
    struct Case {
        const char* fen;
        int result;
    };
    const Case cases[] = {
        {"R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", whiteMates},
        {"6k1/8/8/8/8/8/5PPP/r5K1 w - - 0 1", blackMates},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", stalemate},
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", inProgress},
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 b - - 0 1", inProgress},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        setPosition(c.fen);
        EXPECT_EQ(resultOnBoard(*engine.board), c.result);
    }
}

TEST_F(EngineTest, OnlyMoveThatStalematesIsReturnedToPlay) {
    // White in check has one legal move, Kxb2, and it leaves Black's king without a square.
    setPosition("7k/5Q2/8/8/8/8/Pb6/KN6 w - - 0 1");
    const Move move = engine.think(NoTimeLimit, 4);
    EXPECT_EQ(moveToText(move), "a1b2");
    EXPECT_EQ(engine.result, inProgress);
    engine.board->makeMove(move);
    EXPECT_EQ(resultOnBoard(*engine.board), stalemate);
}

struct EndCase {
    const char* name;
    const char* fen;
    int depthLimit;
    int result;
    int score;
    bool emptyMove;
};

constexpr EndCase EndCases[] = {
    {"black mated", "R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", 4, whiteMates, -10000, true},
    {"black mated at depth 1", "R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", 1, whiteMates, -10000, true},
    {"white mated", "6k1/8/8/8/8/8/5PPP/r5K1 w - - 0 1", 4, blackMates, -10000, true},
    {"white mated at depth 1", "6k1/8/8/8/8/8/5PPP/r5K1 w - - 0 1", 1, blackMates, -10000, true},
    {"stalemate through the table", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 3, stalemate, 0, true},
    {"stalemate at depth 1", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 1, stalemate, 0, true},
    {"depth limit 0 is taken as 1", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0, stalemate, 0, true},
    // A mate seen by the quiescence search scores -10000 while a legal move remains: a resignation.
    {"white sees its mate coming", "k7/8/8/8/8/1r6/r7/7K w - - 0 1", 6, whiteResigns, -10000, false},
    {"black sees its mate coming", "7k/R7/1R6/8/8/8/8/K7 b - - 0 1", 6, blackResigns, -10000, false},
    {"white sees a longer mate coming", "k7/8/8/8/8/8/8/r1r3K1 w - - 0 1", 6, whiteResigns, -9994, false},
};

TEST_F(EngineTest, GameEndsAreClassifiedWhateverTheDepthLimit) {
    for (const auto& c : EndCases) {
        SCOPED_TRACE(c.name);
        // A search of another position first leaves a variation that must not come back.
        // The reset reseeds the generator from the clock; the tie-breaks must not depend on it.
        engine.newGame(true);
        seedRandom(3);
        engine.think(NoTimeLimit, 3);
        setPosition(c.fen);
        const int side = engine.board->sideToMove;
        const Move move = engine.think(NoTimeLimit, c.depthLimit);
        EXPECT_STREQ(Engine::resultText(engine.result), Engine::resultText(c.result));
        EXPECT_EQ(move.orderMark, c.score);
        EXPECT_EQ(move.isEmpty(), c.emptyMove);
        EXPECT_EQ(move.colour, side);
        if (!c.emptyMove) {
            EXPECT_TRUE(isLegalHere(move));
        }
    }
}

struct TurnCase {
    const char* name;
    const char* fen;
    const char* moves;  // played from the FEN before the computer's turn
    int depthLimit;
    bool hasMove;
    bool played;
    int result;
};

constexpr TurnCase TurnCases[] = {
    {"a mate delivered", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "", 4, true, true, whiteMates},
    {"a stalemate delivered", "7k/5Q2/8/8/8/8/Pb6/KN6 w - - 0 1", "", 4, true, true, stalemate},
    {"the game goes on", "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", "", 3, true, true, inProgress},
    {"a resignation", "k7/8/8/8/8/1r6/r7/7K w - - 0 1", "", 6, true, false, whiteResigns},
    // The start stands for the third time: the claim replaces the search and the move.
    {"a third repetition on the board", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
     "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", 2, false, false, drawByRepetition},
    // The GUI's e2e4 has left the thrice-seen start behind: nothing is repeated on the board.
    {"a repetition left behind", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
     "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 e2e4", 2, true, true, inProgress},
    // Black's only move, Kh8, brings back for the third time the position after White's first move.
    {"a third repetition made by the move", "5B1k/5K2/8/8/8/8/R7/8 w - - 0 1", "a2a1 h8h7 a1a2 h7h8 a2a1 h8h7 a1a2",
     2, true, true, drawByRepetition},
    {"no move left", "R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", "", 2, false, false, whiteMates},
};

// The computer's turn plays what think found only while the game goes on, and the result
// is then the one on the board after the move.
TEST_F(EngineTest, ThinkAndPlayPlaysOnlyWhileTheGameGoesOn) {
    for (const auto& c : TurnCases) {
        SCOPED_TRACE(c.name);
        engine.newGame(true);
        seedRandom(3);
        setPosition(c.fen);
        play(c.moves);
        const int count = engine.board->historyCount;
        const std::uint64_t key = engine.board->positionKey();
        MoveLimits limits;
        limits.timeLimit = NoTimeLimit;
        limits.depthLimit = c.depthLimit;
        const Move move = engine.thinkAndPlay(limits);
        EXPECT_EQ(move.isEmpty(), !c.hasMove);
        EXPECT_STREQ(resultLine().c_str(), Engine::resultText(c.result));
        if (c.played) {
            ASSERT_EQ(engine.board->historyCount, count + 1);
            EXPECT_EQ(moveToText(engine.board->history[count].move), moveToText(move));
            EXPECT_EQ(resultOnBoard(*engine.board), c.result);
        } else {
            EXPECT_EQ(engine.board->historyCount, count);
            EXPECT_EQ(engine.board->positionKey(), key);
        }
    }
}

TEST_F(EngineTest, StalemateIsStoredAsAnExactRootEntry) {
    setPosition("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    engine.think(NoTimeLimit, 2);
    const HashEntry* entry = engine.search->hashTable->probe(engine.board->positionKey());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->depth, 12);
    EXPECT_EQ(entry->bound, ExactScore);
    EXPECT_EQ(entry->score, 0);
    // The second iteration took its variation from that entry: the empty move.
    EXPECT_TRUE(engine.search->previousPV[0].isEmpty());
    EXPECT_EQ(engine.depth, 2);
}

TEST_F(EngineTest, ThreefoldRepetitionIsDrawnTwofoldIsNot) {
    const auto shuffle = testing::knightShuffle(12);
    // The start has stood twice, then three times.
    for (int ply = 0; ply < 4; ++ply) play(shuffle[ply]);
    engine.think(NoTimeLimit, 2);
    EXPECT_EQ(engine.result, inProgress);
    for (int ply = 4; ply < 8; ++ply) play(shuffle[ply]);
    engine.think(NoTimeLimit, 2);
    EXPECT_EQ(resultLine(), "1/2-1/2 {Draw by repetition}\n");
}

TEST_F(EngineTest, TimeOutKeepsBoardAndResultAndReturnsALegalMove) {
    setPosition("r1bq1rk1/pppp1ppp/2n2n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 1");
    play("c1g5");
    play("h7h6");
    const std::uint64_t key = engine.board->positionKey();
    const int count = engine.board->historyCount;
    engine.result = blackMates;  // an earlier result survives a search that runs out of time

    const Move move = engine.think(60, 40);
    EXPECT_TRUE(engine.search->aborted);
    EXPECT_EQ(engine.result, blackMates);
    EXPECT_EQ(engine.board->positionKey(), key);
    EXPECT_EQ(engine.board->historyCount, count);
    EXPECT_EQ(moveToText(engine.board->history[count - 1].move), "h7h6");
    EXPECT_EQ(moveToText(move), moveToText(engine.search->previousPV[0]));
    EXPECT_EQ(move.orderMark, engine.search->previousPV[0].orderMark);
    EXPECT_TRUE(isLegalHere(move));

    // No time at all: the first iteration still completes, in the new position.
    setPosition("4k3/8/8/8/8/8/4P3/4K2R w K - 0 1");
    const Move hurried = engine.think(0, 20);
    EXPECT_TRUE(engine.search->aborted);
    EXPECT_EQ(engine.depth, 2);
    EXPECT_TRUE(isLegalHere(hurried));
    EXPECT_EQ(engine.result, blackMates);
}

// A weights file changes what the engine's evaluation sees; a faulty one changes nothing.
TEST_F(EngineTest, LoadsAWeightsFileAndKeepsItsWeightsWhenOneIsRefused) {
    testing::TempDirectory directory;
    EvaluationParameters heavy;
    heavy.kingAttacker = -100;
    std::string error;
    ASSERT_TRUE(writeWeightsFile(directory.file("heavy.txt"), heavy, error)) << error;
    std::FILE* bad = std::fopen(directory.file("bad.txt").c_str(), "w");
    ASSERT_NE(bad, nullptr);
    std::fputs("kingAttacker -50\n", bad);  // the other 34 weights are missing
    std::fclose(bad);

    ASSERT_TRUE(engine.loadWeights(directory.file("heavy.txt"), error)) << error;
    EXPECT_EQ(engine.search->evaluation->parameters.kingAttacker, -100);
    EXPECT_FALSE(engine.loadWeights(directory.file("bad.txt"), error));
    EXPECT_NE(error.find("no value for doubledPawn"), std::string::npos) << error;
    EXPECT_FALSE(engine.loadWeights(directory.file("missing.txt"), error));
    EXPECT_EQ(engine.search->evaluation->parameters.kingAttacker, -100);
    ASSERT_TRUE(engine.loadWeights("", error));
    EXPECT_EQ(engine.search->evaluation->parameters.kingAttacker, -50);

    // The helper threads of a parallel search play the loaded weights too.
    if (engine.setThreads(2) == 2) {
        ASSERT_TRUE(engine.loadWeights(directory.file("heavy.txt"), error)) << error;
        ASSERT_EQ(engine.search->helpers.size(), 1u);
        EXPECT_EQ(engine.search->helpers[0]->search.evaluation->parameters.kingAttacker, -100);
    }
}

// A tapered file is the strong profile's and leaves the designed weights at their defaults; a
// plain one is played by the strong profile in both halves; none brings back the built-in sets.
TEST_F(EngineTest, ATaperedWeightsFileGoesToTheStrongProfile) {
    testing::TempDirectory directory;
    TaperedWeights tapered = builtInTaperedWeights();
    tapered.endgame.kingAttacker = -7;
    EvaluationParameters heavy;
    heavy.kingAttacker = -100;
    std::string error;
    ASSERT_TRUE(writeTaperedWeightsFile(directory.file("tapered.txt"), tapered, error)) << error;
    ASSERT_TRUE(writeWeightsFile(directory.file("heavy.txt"), heavy, error)) << error;
    const Evaluation* evaluation = nullptr;

    ASSERT_TRUE(engine.loadWeights(directory.file("tapered.txt"), error)) << error;
    evaluation = engine.search->evaluation.get();
    EXPECT_TRUE(evaluation->tapered == tapered);
    EXPECT_EQ(evaluation->parameters.kingAttacker, -50);
    ASSERT_TRUE(engine.loadWeights(directory.file("heavy.txt"), error)) << error;
    evaluation = engine.search->evaluation.get();
    EXPECT_TRUE(evaluation->tapered == TaperedWeights::untapered(heavy));
    ASSERT_TRUE(engine.loadWeights("", error));
    EXPECT_TRUE(engine.search->evaluation->tapered == builtInTaperedWeights());
}

}  // namespace
}  // namespace qev
