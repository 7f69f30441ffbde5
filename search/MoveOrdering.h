#pragma once

#include "board/Move.h"
#include "board/MoveList.h"

namespace qev {

// Raised by the main search whenever a move raises alpha; by colour, from, to.
// Program-wide: shared by every search of the process and never cleared.
extern int historyScores[2][64][64];

// Static ordering key: promotions, then captures by victim and attacker, then checks.
int orderKey(const Move& move);
// A pawn move to the mover's last two ranks.
bool isAdvance(const Move& move);
// Negative when a comes first, positive when b does; never 0. Ties end in a random
// draw and some rules mark both moves, so it is no strict ordering.
int compareMoves(Move& a, Move& b);
// Sorts with compareMoves; stays inside the list whatever the comparator answers.
void sortMoves(MoveList& list);

}  // namespace qev
