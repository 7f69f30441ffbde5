#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "board/Board.h"
#include "board/Random.h"
#include "frontend/Engine.h"
#include "search/Search.h"
#include "search/StrengthLevel.h"
#include "support/Boards.h"

namespace qev {
namespace {

// A weaker level searches fewer nodes and chooses from a wider spread; the range's ends clamp.
TEST(StrengthLevel, WeakerLevelsSearchLessAndChooseWider) {
    StrengthLevel previous = strengthLevel(LowestElo);
    EXPECT_GT(previous.nodes, 0);
    EXPECT_GT(previous.lines, 1);
    for (int elo = LowestElo + 50; elo <= HighestElo; elo += 50) {
        const StrengthLevel level = strengthLevel(elo);
        EXPECT_EQ(level.elo, elo);
        EXPECT_GT(level.nodes, previous.nodes) << elo;
        EXPECT_LE(level.spread, previous.spread) << elo;
        EXPECT_LE(level.lines, previous.lines) << elo;
        EXPECT_GE(level.spread, 0) << elo;
        EXPECT_GE(level.lines, 1) << elo;
        previous = level;
    }
    EXPECT_EQ(strengthLevel(0).nodes, strengthLevel(LowestElo).nodes);
    EXPECT_EQ(strengthLevel(0).elo, LowestElo);
    EXPECT_EQ(strengthLevel(9999).nodes, strengthLevel(HighestElo).nodes);
    EXPECT_EQ(strengthLevel(9999).elo, HighestElo);
}

// Only lines within the spread are played, the best most often; a mate the best line gives
// always; the same seed draws the same choices.
TEST(StrengthLevel, ChoosesAmongTheNearBestOnly) {
    const StrengthLevel level = strengthLevel(LowestElo);
    const int scores[] = {40, 40 - level.spread / 2, 40 - level.spread * 3 / 4, 40 - level.spread - 1, -500};
    SplitMix random(3);
    int chosen[5] = {};
    for (int draw = 0; draw < 3000; ++draw) ++chosen[chooseLine(scores, 5, level, random)];
    EXPECT_GT(chosen[0], chosen[1]);
    EXPECT_GT(chosen[1], chosen[2]);
    EXPECT_GT(chosen[2], 0);
    EXPECT_EQ(chosen[3], 0);
    EXPECT_EQ(chosen[4], 0);

    const int mate[] = {MateScore - 3, MateScore - 5, 30};
    for (int draw = 0; draw < 100; ++draw) EXPECT_EQ(chooseLine(mate, 3, level, random), 0);
    const int one[] = {-20};
    EXPECT_EQ(chooseLine(one, 1, level, random), 0);

    SplitMix first(11), second(11);
    for (int draw = 0; draw < 50; ++draw) EXPECT_EQ(chooseLine(scores, 5, level, first), chooseLine(scores, 5, level, second));
}

std::string levelMove(const char* fen, int elo, std::uint64_t seed) {
    seedRandom(1);
    auto board = testing::boardFromFen(fen);
    Search search{EvaluationParameters()};
    search.setProfile(SearchProfile::Strong);
    SplitMix random(seed);
    SearchLimits limits;
    limits.timeLimit = 600000;
    limits.depthLimit = InfiniteDepthLimit;
    const SearchOutcome outcome = levelSearch(search, *board, limits, strengthLevel(elo), random, nullptr);
    EXPECT_GT(search.totalNodes, 0);
    // The budget of every line, checked at each node of the main search (a node may overshoot it by its move).
    EXPECT_LE(search.totalNodes, strengthLevel(elo).nodes * strengthLevel(elo).lines + 1) << search.totalNodes;
    return moveToText(outcome.move);
}

// A level's move is its search's and its seed's alone; seeds vary it among near-equal moves,
// never to a blunder.
TEST(StrengthLevel, MoveDependsOnlyOnThePositionAndTheSeed) {
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    std::set<std::string> moves;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        const std::string move = levelMove(start, LowestElo, seed);
        EXPECT_EQ(move, levelMove(start, LowestElo, seed)) << seed;
        moves.insert(move);
    }
    EXPECT_GE(moves.size(), 2u);
    // Taking the queen is worth far more than the spread: no seed plays anything else.
    const char* queenToTake = "4k3/8/8/8/3q4/8/8/3QK3 w - - 0 1";
    for (std::uint64_t seed = 1; seed <= 12; ++seed) EXPECT_EQ(levelMove(queenToTake, LowestElo, seed), "d1d4") << seed;
}

// A limit plays the strong rules whatever profile was chosen, which comes back without it.
TEST(StrengthLevel, EngineLimitPlaysTheStrongRules) {
    Engine engine;
    engine.setSearchProfile(SearchProfile::Designed);
    engine.setElo(1800);
    engine.setLimitStrength(true);
    EXPECT_EQ(engine.search->profile(), SearchProfile::Strong);
    EXPECT_EQ(engine.chosenProfile(), SearchProfile::Designed);
    engine.setSearchProfile(SearchProfile::Designed);
    EXPECT_EQ(engine.search->profile(), SearchProfile::Strong);
    engine.setLimitStrength(false);
    EXPECT_EQ(engine.search->profile(), SearchProfile::Designed);
    EXPECT_EQ(engine.elo(), 1800);
    engine.setElo(100);
    EXPECT_EQ(engine.elo(), LowestElo);
}

}  // namespace
}  // namespace qev
