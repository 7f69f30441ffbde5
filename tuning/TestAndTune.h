#pragma once
// The tuning tools: test matches of the population average against the defaults, and
// the evolution of the population by self-play. Both play engine against engine.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "eval/EvaluationParameters.h"
#include "frontend/Engine.h"
#include "search/SearchProfile.h"
#include "tuning/GameFile.h"
#include "tuning/Population.h"

namespace qev {

inline constexpr int TestTimeLimit = TestMoveTime;            // ms per move of a test game
inline constexpr int EvolutionTimeLimit = EvolutionMoveTime;  // ms per move of an evolution game
// A game is stopped, undecided, once both sides have made this many moves.
inline constexpr int GameMoveLimit = 120;

class TestAndTune {
public:
    // The engines belong to the tool run that made them.
    virtual ~TestAndTune() = default;

    // Both throw FileWriteError when a file of the run cannot be written; what was written stays.
    void testGames(int games);
    void evolve(int generations);

    // Plays one game between the two engines, which must both have started a new game with
    // White to move. The start moves (coordinates, legal, fewer than the limit's plies) are
    // made first, as the game's own; then the engines play on from there. The move text goes
    // to gameFile when it is open; the win texts go to the console.
    void playGame(bool engine1White, int timeLimit, std::FILE* gameFile, const char* engine1WinText,
                  const char* engine2WinText, int moveLimit = GameMoveLimit,
                  const std::vector<std::string>& startMoves = {});

    Engine* engine1 = nullptr;
    Engine* engine2 = nullptr;
    // The rules both engines of every match search by.
    SearchProfile searchProfile = SearchProfile::Designed;
    int engine1Wins = 0;
    int engine2Wins = 0;

private:
    // The two engines of a match, built from their weight sets with the tools' search profile
    // and lent to engine1 and engine2 with both win counters at 0; destroyed, and the pointers
    // cleared, when it ends.
    class MatchEngines {
    public:
        MatchEngines(TestAndTune& tools, const EvaluationParameters& first, const EvaluationParameters& second);
        virtual ~MatchEngines();
        MatchEngines(const MatchEngines&) = delete;
        MatchEngines& operator=(const MatchEngines&) = delete;

    private:
        TestAndTune& tools;
        std::unique_ptr<Engine> first;
        std::unique_ptr<Engine> second;
    };

    void playMatch(Population& members, int a);
    void playMoves(bool engine1White, int timeLimit, std::FILE* gameFile, const char* engine1WinText,
                   const char* engine2WinText, int moveLimit, const std::vector<std::string>& startMoves);
};

}  // namespace qev
