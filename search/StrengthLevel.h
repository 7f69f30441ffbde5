#pragma once
// Strength for people: the strong profile held to a budget of nodes a move, choosing its move
// among its best few lines, from those within a spread of the best that widens as the level
// falls. Weaker play is then what people recognise: shallower sight, and a near-best move
// now and then where the best was wanted, but no move that throws the game away for nothing.

#include <cstdint>

#include "board/SplitMix.h"
#include "search/Driver.h"

namespace qev {

class Board;
class Search;

// The levels a person can ask for; docs/levels.md shows how they were fitted to a ladder.
inline constexpr int LowestElo = 1400, HighestElo = 2200;

struct StrengthLevel {
    int elo = 0;
    std::int64_t nodes = 0;  // the search's budget a move, for each of its lines
    int lines = 0;           // the best lines searched, among which the move is chosen
    int spread = 0;          // centipawns below the best line that a chosen line may be
};

// The level of an Elo, clamped to LowestElo .. HighestElo.
StrengthLevel strengthLevel(int elo);

// The line to play, 0 for the best: among the lines (scores best first) within the level's
// spread of the best, each weighted by how near it is, drawn from random. A mate the best line
// gives is always played.
int chooseLine(const int* scores, int count, const StrengthLevel& level, SplitMix& random);

// Searches the position as the level plays: the strong rules (the search's profile must be
// strong), the level's nodes (within the limits' own), its lines; the move is chosen by
// chooseLine and carries its line's score in orderMark. The report sees the best line only,
// as a search of one line reports it.
SearchOutcome levelSearch(Search& search, Board& board, SearchLimits limits, const StrengthLevel& level,
                          SplitMix& random, const IterationReporter& report);

}  // namespace qev
