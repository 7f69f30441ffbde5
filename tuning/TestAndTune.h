#pragma once
// The tuning tools: test matches of the population average against the defaults, and
// the evolution of the population by self-play. Both play engine against engine.

#include <cstdio>
#include <ctime>

#include "eval/EvaluationParameters.h"
#include "frontend/Engine.h"
#include "tuning/Population.h"

namespace qev {

class Engine;

// Game files in the working directory.
inline constexpr const char* TestingFileName = "Testing.pgn";
inline constexpr const char* EvolutionFileName = "Evolution.pgn";

inline constexpr int TestTimeLimit = 2000;       // ms per move of a test game
inline constexpr int EvolutionTimeLimit = 3000;  // ms per move of an evolution game
inline constexpr int GameDepthLimit = FullDepthLimit;
// A game is stopped, undecided, once both sides have made this many moves.
inline constexpr int GameMoveLimit = 120;

class TestAndTune {
public:
    // The engines belong to the tool run that made them.
    virtual ~TestAndTune() = default;

    void testGames(int games);
    void evolve(int generations);

    // Plays one game between the two engines, which must both have started a new game.
    // The move text goes to gameFile when it is open; the win texts go to the console.
    void playGame(bool engine1White, int timeLimit, std::FILE* gameFile, const char* engine1WinText,
                  const char* engine2WinText, int moveLimit = GameMoveLimit);

    Engine* engine1 = nullptr;
    Engine* engine2 = nullptr;
    int engine1Wins = 0;
    int engine2Wins = 0;

private:
    void playMatch(Population& members, int a);
    void playMoves(bool engine1White, int timeLimit, std::FILE* gameFile, const char* engine1WinText,
                   const char* engine2WinText, int moveLimit);
};

// The eight tag pairs and the empty line that open every game in a game file.
void writeGameHeader(std::FILE* gameFile, int round, const char* white, const char* black,
                     std::time_t start);

// A run cut off during a game leaves it without its end; this ends it with the marker of an
// unfinished game and an empty line, so the next game in the file stands on its own.
void closeInterruptedGame(const char* fileName);

// Games started by the current evolution run; the console numbers them with it.
extern int totalGames;

int randomInRange(int lo, int hi);
// A child of parent whose steps scale with each weight's spread across the population.
EvaluationParameters mutate(const EvaluationParameters& parent, const Population& members,
                            double factor);
// Replaces members a and b after their match, by its score from a's side (-2..2).
void replaceAfterMatch(Population& members, int a, int b, int score);

}  // namespace qev
