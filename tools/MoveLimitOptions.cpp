/*
 * Declares --moves in two wordings with the same range, 1 to MaxMoveLimit; the default stays with
 * the caller, whose moveLimit must hold it before parse and outlive it.
 */
#include "tools/MoveLimitOptions.h"

namespace qev {

void addPlayedMoveLimitOption(ToolArguments& arguments, int& moveLimit) {
    arguments.option("moves", "N", "moves a side before a game stops undecided, 1 to 300 (default 120)", moveLimit, 1,
                     MaxMoveLimit);
}

void addReadMoveLimitOption(ToolArguments& arguments, int& moveLimit) {
    arguments.option("moves", "N",
                     "the move limit, 1 to 300, of the games that name none of their own (a MoveLimit tag)",
                     moveLimit, 1, MaxMoveLimit);
}

}  // namespace qev
