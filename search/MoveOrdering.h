#pragma once

#include <cstdint>

#include "board/Move.h"
#include "board/MoveList.h"

namespace qev {

// Raised by the main search whenever a move raises alpha; by colour, from, to.
using HistoryTable = int[2][64][64];
// Program-wide: shared by every search of the process and never cleared. The helper
// threads of a parallel search keep tables of their own.
extern HistoryTable historyScores;

// Static ordering key: promotions, then captures by victim and attacker, then checks.
int orderKey(const Move& move);
// A pawn move to the mover's last two ranks.
bool isAdvance(const Move& move);
// Negative when a comes first, positive when b does; never 0. Ties end in a random
// draw and some rules mark both moves, so it is no strict ordering.
// This form reads the program-wide history and draws from the process-wide generator.
int compareMoves(Move& a, Move& b);
int compareMoves(Move& a, Move& b, const HistoryTable& history, std::uint32_t& randomState);
// Sorts with compareMoves; stays inside the list whatever the comparator answers.
void sortMoves(MoveList& list);
void sortMoves(MoveList& list, const HistoryTable& history, std::uint32_t& randomState);

}  // namespace qev
