#pragma once
// The positions a weight tuner learns from: quiet positions of finished games, each with
// its game's result from White's side.

#include <cstdint>
#include <functional>
#include <vector>

#include "tuning/MatchScore.h"

namespace qev {

class Board;
class Search;

// What the evaluation reads of a position, small enough to keep hundreds of thousands.
struct TuningPosition {
    std::int8_t pieces[64];
    std::int8_t colours[64];
    std::int8_t sideToMove;
    std::int16_t plies;  // plies played before it: the knight's closeness weight reads them
    float result;        // 1, 0.5 or 0 for White
};

// Plies of each game passed over: the openings of self-play repeat themselves.
inline constexpr int OpeningPliesSkipped = 8;

struct PositionSet {
    std::vector<TuningPosition> positions;
    std::vector<TuningPosition> checkPositions;  // of the games kept apart from the fit
    int games = 0;              // games read
    int gamesUsed = 0;          // with a result and moves that could be played
    int gamesUnreadable = 0;    // a move that is no legal move, in SAN or coordinates
    long long positionsSeen = 0;  // after the opening, before the quiet test
};

// What the evaluation reads of the board's position; plies beyond the field's range are clamped.
TuningPosition tuningPosition(const Board& board, int plies, double result);
// 1, 0.5 or 0 for a finished game.
double whiteResult(Outcome outcome);
// Replays the game and shows each quiet position after the first skippedPlies to kept, its
// board as the game reached it (the position after the final move is never shown); seen counts
// those positions before the quiet test. False at a move that cannot be played.
bool forQuietPositions(const PgnGame& game, Search& search, int skippedPlies, long long& seen,
                       const std::function<void(const Board&)>& kept);

// Replays each game with a result and keeps its quiet positions after the opening: the side
// to move is not in check, and the quiescence search, with the search's weights, scores it
// as the evaluation does (a capture would change nothing), which also leaves out mates.
// With forCheck the positions go to the check positions.
void addGamePositions(const PgnGame& game, Outcome outcome, Search& search, PositionSet& set, bool forCheck = false);
// One game in holdOut (the last of every holdOut games) gives check positions; none with 0.
PositionSet loadPositions(const std::vector<PgnFile>& files, int holdOut = 0);

// Sets a board to the position, for the evaluation only (no castling or en-passant rights).
void placePosition(Board& board, const TuningPosition& position);

}  // namespace qev
