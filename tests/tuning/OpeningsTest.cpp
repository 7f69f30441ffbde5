/*
 * Checks how openings are read from PGN text and how each pair of tuning games gets its starting
 * moves from them. Some tests feed text to readOpenings and compare the coordinate moves or the
 * refusal message that comes back. The others fill a GameStarts by hand and check pairStartMoves,
 * whose result depends on the openings, the pair number and the seed. The playable helper replays
 * a list of moves on a board, so legality is judged by the engine's own move parser.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "board/Board.h"
#include "frontend/Engine.h"
#include "tuning/Openings.h"

namespace qev {
namespace {

using Moves = std::vector<std::string>;

// The moves in turn from the initial position; false at the first that is not legal there.
bool playable(const Moves& moves, Board& board) {
    for (const std::string& text : moves) {
        const Move move = parseMove(board, text);
        // On false the board keeps the moves made before the refused one; on true it holds the
        // final position, which the mate test below goes on to examine.
        if (move.isEmpty()) return false;
        board.makeMove(move);
    }
    return true;
}

TEST(Openings, ReadSanOrCoordinatesWithAnnotationsAsCoordinateMoves) {
    // Each game brings another form of input: plain SAN; coordinates mixed with a comment, a side
    // line and a $ mark, none of which may reach the result; a capture that promotes, where bxa8=N
    // becomes b7a8N; and a game without moves, which still counts as an opening.
    const std::string text =
        "[Event \"Opening 1\"]\n[Result \"*\"]\n\n1. Nf3 c6 2. g3 a5 3. b3 a4 4. bxa4 Rxa4 *\n\n"
        "[Event \"Opening 2\"]\n\n1. e2e4 {a comment} e7e5 2. Nf3! (2. f4 exf4) Nc6 $1 *\n\n"
        "[Event \"Opening 3\"]\n\n1. a4 b5 2. axb5 a6 3. bxa6 Bb7 4. axb7 Nc6 5. bxa8=N *\n\n"
        "[Event \"Opening 4\"]\n\n*\n";
    std::vector<Moves> openings;
    std::string error;
    ASSERT_TRUE(readOpenings(text, "openings.pgn", openings, error)) << error;
    const std::vector<Moves> expected = {
        {"g1f3", "c7c6", "g2g3", "a7a5", "b2b3", "a5a4", "b3a4", "a8a4"},
        {"e2e4", "e7e5", "g1f3", "b8c6"},
        {"a2a4", "b7b5", "a4b5", "a7a6", "b5a6", "c8b7", "a6b7", "b8c6", "b7a8N"},
        {},  // no moves: the initial position
    };
    EXPECT_EQ(openings, expected);
}

// The first opening that cannot be played is named with the file, before any game is played.
TEST(Openings, AnOpeningThatCannotBePlayedIsRefusedWithItsNumber) {
    const std::string good = "[Event \"a\"]\n\n1. d4 d5 *\n\n";
    struct Case {
        std::string text;
        const char* message;
    };
    // A ply is one side's move, so 2. Ke3 after 1. e4 e5 is ply 3. The good games around a bad one
    // show that the number is the game's place in the text, and that one bad opening refuses the
    // whole text even when a playable one follows.
    const Case cases[] = {
        {good + "[Event \"b\"]\n\n1. e4 e5 2. Ke3 *\n\n" + good,
         "book.pgn: opening 2 has a move that cannot be played (ply 3)"},
        {good + good + "[Event \"c\"]\n\n1. e4 e4 *\n", "book.pgn: opening 3 has a move that cannot be played (ply 2)"},
        {"[Event \"a\"]\n\n1. Nf3 xyzzy *\n", "book.pgn: opening 1 has a move that cannot be played (ply 2)"},
        {good + "[SetUp \"1\"]\n[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"]\n\n1. Kb1 *\n",
         "book.pgn: opening 2 starts from a position of its own (SetUp tag)"},
        {"", "book.pgn holds no opening"},
        {"% nothing but a comment\n", "book.pgn holds no opening"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<Moves> openings;
        std::string error;
        EXPECT_FALSE(readOpenings(c.text, "book.pgn", openings, error));
        EXPECT_EQ(error, c.message);
    }
}

TEST(Openings, PairsTakeTheOpeningsInTurnFromTheFirstOne) {
    GameStarts starts;
    starts.openings = {{"e2e4"}, {"d2d4"}, {"c2c4"}};
    struct Case {
        int firstOpening, pair;
        const char* move;
    };
    // The opening's index is (firstOpening - 1 + pair - 1) modulo the number of openings. With
    // three of them, {1, 8} gives 7 % 3 = 1, d2d4, and {5, 1} gives 4 % 3 = 1 as well, so a first
    // opening past the end wraps too.
    const Case cases[] = {
        {1, 1, "e2e4"}, {1, 2, "d2d4"}, {1, 3, "c2c4"}, {1, 4, "e2e4"}, {1, 8, "d2d4"},
        {3, 1, "c2c4"}, {3, 2, "e2e4"}, {2, 3, "e2e4"}, {5, 1, "d2d4"},
    };
    for (const Case& c : cases) {
        starts.firstOpening = c.firstOpening;
        EXPECT_EQ(pairStartMoves(starts, c.pair, 1), Moves{c.move}) << c.firstOpening << " " << c.pair;
    }
}

TEST(Openings, RandomPliesAreLegalReproducibleAndDifferBetweenPairsAndSeeds) {
    GameStarts starts;
    starts.openings = {{"e2e4", "c7c5"}};
    starts.randomPlies = 6;
    std::set<Moves> seen;
    for (int pair = 1; pair <= 20; ++pair) {
        SCOPED_TRACE(pair);
        const Moves moves = pairStartMoves(starts, pair, 77);
        // Two opening moves and six random plies; this also fails if a start is cut short by the
        // end of a game.
        ASSERT_EQ(moves.size(), 8u);
        EXPECT_EQ(Moves(moves.begin(), moves.begin() + 2), starts.openings[0]);
        auto board = std::make_unique<Board>();
        EXPECT_TRUE(playable(moves, *board));
        EXPECT_EQ(pairStartMoves(starts, pair, 77), moves);
        EXPECT_NE(pairStartMoves(starts, pair, 78), moves);
        seen.insert(moves);
    }
    EXPECT_EQ(seen.size(), 20u);

    // Without openings the plies start from the initial position.
    starts.openings.clear();
    const Moves alone = pairStartMoves(starts, 1, 77);
    EXPECT_EQ(alone.size(), 6u);
    auto board = std::make_unique<Board>();
    EXPECT_TRUE(playable(alone, *board));
    EXPECT_EQ(longestStart(starts), 6);
}

TEST(Openings, RandomPliesStopBeforeAMoveThatLeavesNoLegalMove) {
    // Black to move may mate at once with Qh4; the pairs that draw it start with the opening alone.
    GameStarts starts;
    starts.openings = {{"f2f3", "e7e5", "g2g4"}};
    starts.randomPlies = 1;
    // Qh4 is one of Black's 30 legal replies here, so 200 pairs give it ample chance to be drawn.
    // The count proves that the case came up; without it the loop could pass and test nothing.
    int stopped = 0;
    for (int pair = 1; pair <= 200; ++pair) {
        const Moves moves = pairStartMoves(starts, pair, 3);
        auto board = std::make_unique<Board>();
        ASSERT_TRUE(playable(moves, *board));
        EXPECT_EQ(mateOrStalemate(*board), inProgress) << pair;
        if (moves.size() == 3) ++stopped;
        else EXPECT_EQ(moves.size(), 4u);
    }
    EXPECT_GT(stopped, 0);

    // An opening that is over already takes no plies at all.
    starts.openings = {{"f2f3", "e7e5", "g2g4", "d8h4"}};
    starts.randomPlies = 5;
    EXPECT_EQ(pairStartMoves(starts, 1, 3), starts.openings[0]);
    // The longest opening plus the plies asked for, 4 + 5 = 9, although this pair gets 4 moves:
    // the value is an upper bound on a start, not the length of one.
    EXPECT_EQ(longestStart(starts), 9);
}

}  // namespace
}  // namespace qev
