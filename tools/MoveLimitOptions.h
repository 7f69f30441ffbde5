#pragma once
// The "--moves N" options: the limit a command's games are played to, and the limit of the games
// in files that a command reads. One range for both, as the game files' MoveLimit tag allows.

#include "tools/ToolArguments.h"

namespace qev {

// Full moves a side that --moves accepts.
inline constexpr int MaxMoveLimit = 300;

// --moves N for a command that plays games: moves a side before a game stops undecided.
void addPlayedMoveLimitOption(ToolArguments& arguments, int& moveLimit);
// --moves N for a command that reads game files: the limit of the games that name none.
void addReadMoveLimitOption(ToolArguments& arguments, int& moveLimit);

}  // namespace qev
