#pragma once
// One game of a tuning run as a worker process plays it: everything the game needs is
// in the order, so the worker is a plain command that any machine can run. Both runners, the
// console's one game at a time and the parallel one, take their games' sides and console
// lines from here.

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "eval/EvaluationParameters.h"
#include "eval/TaperedWeights.h"
#include "search/SearchProfile.h"
#include "search/StrongConstants.h"

namespace qev {

class Engine;

struct GameOrder {
    EvaluationParameters engine1;
    EvaluationParameters engine2;
    // The strong profile's tapered sets; an engine without one plays its weights in both halves.
    std::optional<TaperedWeights> engine1Tapered;
    std::optional<TaperedWeights> engine2Tapered;
    // The strong profile's network of each engine: a file's path, "none" for the hand-made
    // evaluation, empty for the built-in network.
    std::string engine1Network;
    std::string engine2Network;
    // The strong search's tunable constants of each engine, where a tuner moves them.
    std::optional<StrongParameters> engine1Search;
    std::optional<StrongParameters> engine2Search;
    bool engine1White = true;
    int round = 1;
    std::string whiteName;
    std::string blackName;
    std::string engine1WinText;
    std::string engine2WinText;
    int timeLimit = 0;  // ms per move
    int moveLimit = 0;  // full moves a side before the game is stopped
    // Both engines search by the same rules: a game measures the weights, not the search.
    SearchProfile searchProfile = SearchProfile::Designed;
    // The game's own stream of the generator: the board's reset would seed it from the
    // clock, and games started in the same second would then play alike.
    std::uint32_t seed = 0;
    std::time_t start = 0;  // when the game started, for its header
    // The record names its move limit in a tag of its own: a game played for another tool,
    // whose file the scorer reads without knowing the run's limit.
    bool moveLimitTag = false;
    // The game's first plies, made for both engines before either thinks and written as moves
    // of the game: they count towards the move limit and the repetitions. Coordinate notation.
    std::vector<std::string> startMoves;
};

// A test's game g (1, 2, ...), engine 1 White in the odd ones, and round 1 or 2 of the
// evolution's match of members a and b (0-based), a White in round 1: the colours, the
// round, the names, the win texts and the tool's own limits. The weights, the seed and the
// start are the runner's.
GameOrder testGame(int game);
GameOrder evolutionGame(int a, int b, int round);

// The console line that opens a test's game g, before the game's line of dots.
std::string testGameLine(int game);
// The console line that opens the evolution run's game number game, with its start.
std::string evolutionGameLine(const GameOrder& order, int game);

// The arguments of the worker command after its name, and back. Parsing fails with a
// message for anything the worker could not play, start moves that are no legal game included.
std::vector<std::string> orderArguments(const GameOrder& order);
std::optional<GameOrder> parseOrder(int argc, const char* const* argv, std::string& error);

// The game's two engines: each side's weights and network, and the order's search profile for
// both. A network that cannot be loaded throws std::runtime_error with the reason.
struct OrderEngines {
    std::unique_ptr<Engine> engine1;
    std::unique_ptr<Engine> engine2;
};
OrderEngines orderEngines(const GameOrder& order);

// Plays the game: the record (header, moves, the marker and the two newlines that end a game
// in a file) goes to record as it is played; the console text goes to standard output.
// Returns engine 1's score: 1 for a win, -1 for a loss, 0 otherwise.
int playOrder(const GameOrder& order, std::FILE* record);

// What a worker left: its record and its console text. A finished game's result is read
// from the console text, which ends with the win text that playGame printed.
struct GameReport {
    std::string record;
    std::string console;
    bool finished = false;
    int engine1Score = 0;  // 1, -1 or 0, as playOrder returns
};
int engine1ScoreFromConsole(const GameOrder& order, const std::string& console);

}  // namespace qev
