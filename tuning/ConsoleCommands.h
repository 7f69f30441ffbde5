#pragma once
// The console's way into the tuning tools: its "test" and "evolution" commands and nothing of
// the engines, populations and files behind them, so the console needs these two lines only.

#include "search/SearchProfile.h"

namespace qev {

// "test n": n games of the population's average weights against the built-in ones, to
// Testing.pgn. "evolution n": n generations of the population by self-play. Each returns the
// program's exit status: 0, or FileWriteStatus once a file of the run cannot be written,
// which standard error then names; what was written before stays. Every engine of the games
// searches by the profile.
int runTestCommand(int games, SearchProfile profile);
int runEvolutionCommand(int generations, SearchProfile profile);

}  // namespace qev
