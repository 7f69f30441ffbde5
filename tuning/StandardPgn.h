#pragma once
// Standard PGN of the tools' game files, for tools that read results from the Result tag:
// the same games and tags, the moves in SAN, the result judged as the score judges it, and a
// Termination tag that names the rule that ended the game.

#include <string>
#include <vector>

#include "tuning/MatchScore.h"

namespace qev {

// "mate", "stalemate", "repetition", "resignation", "move limit", "unterminated" for a game
// without a result, and "normal" for a game whose result was given.
const char* terminationText(Ending ending);

// Every game of the file; a game whose moves cannot be played keeps its move text as it is.
std::string standardPgn(const PgnFile& file);

// The moves of a move text (SAN or coordinates) from the initial position in SAN, each White
// move with its number; empty when a move cannot be played.
std::vector<std::string> sanTokens(const std::string& moveText);
// The tokens, a space apart, on lines within PGN's export width, ended by a newline.
void appendWrapped(std::string& text, const std::vector<std::string>& tokens);

}  // namespace qev
