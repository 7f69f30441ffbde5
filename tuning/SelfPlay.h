#pragma once
// Fresh games for the tuner: the default weights against themselves, several games at once,
// written as standard PGN in the order of the games.

#include <cstdio>
#include <vector>

#include "tuning/GameOrder.h"
#include "tuning/ParallelTuning.h"

namespace qev {

// The games' orders: both engines with the default weights, colours and names as a test's,
// each record naming its move limit.
std::vector<GameOrder> selfPlayOrders(int games, const ParallelOptions& options);

// Plays the games and writes each finished one to out (named outName in messages), in order, as
// soon as the games before it are written; a progress line per game on standard error. Exit
// statuses as a test's: 0, 1 when a worker failed, 128 + the signal when stopped (the games
// written so far stay), FileWriteStatus when out could not be written.
int runSelfPlay(int games, const ParallelOptions& options, GamePlayer& player, std::FILE* out, const char* outName);

}  // namespace qev
