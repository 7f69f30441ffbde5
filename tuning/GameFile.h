#pragma once
// The game files of the tuning tools: tag pairs, move text, and the end of each game.

#include <cstdio>
#include <ctime>
#include <string>

namespace qev {

// Game files in the working directory.
inline constexpr const char* TestingFileName = "Testing.pgn";
inline constexpr const char* EvolutionFileName = "Evolution.pgn";

// The eight tag pairs and the empty line that open every game in a game file. A move limit
// above 0 adds a ninth tag, MoveLimit, for a game that goes to a file the tools do not write,
// so that its scorer knows where the game was stopped.
void writeGameHeader(std::FILE* gameFile, int round, const char* white, const char* black,
                     std::time_t start, int moveLimitTag = 0);

// Opens the next game of a file: the two newlines that end the game before it, when one
// precedes it in this run, then the header. Nothing is written when the file is not open.
void beginGame(std::FILE* gameFile, bool followsAGame, int round, const char* white, const char* black,
               std::time_t start);

// The two newlines that end the last game's move line; nothing when the file is not open.
void endLastGame(std::FILE* gameFile);

// The lines that close a test's file, after its last game: engine 1's wins, engine 2's and the
// games left, of the games played.
std::string testTotals(int games, int engine1Wins, int engine2Wins);

// A run cut off during a game leaves it without its end; this ends it with the marker of an
// unfinished game and an empty line, so the next game in the file stands on its own.
void closeInterruptedGame(const char* fileName);

// The local time of a game's start.
std::tm localTime(std::time_t time);

}  // namespace qev
