#pragma once
// Standard PGN of the tools' game files, for tools that read results from the Result tag:
// the same games and tags, the moves in SAN, the result judged as the score judges it, and a
// Termination tag that names the rule that ended the game.

#include <string>

#include "tuning/MatchScore.h"

namespace qev {

// "mate", "stalemate", "repetition", "resignation", "move limit", "unterminated" for a game
// without a result, and "normal" for a game whose result was given.
const char* terminationText(Ending ending);

// Every game of the file; a game whose moves cannot be played keeps its move text as it is.
std::string standardPgn(const PgnFile& file);

}  // namespace qev
