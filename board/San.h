#pragma once
// Standard algebraic notation (Nf3, exd5, O-O, e8=Q+), for PGN that other tools read.

#include <string>
#include <string_view>

#include "board/Move.h"

namespace qev {

class Board;

// The move, a legal move of the board, in SAN with its check or mate sign. The board is
// left as it was.
std::string moveToSan(Board& board, const Move& move);

// The legal move that SAN text names (check signs and annotations such as "!?" may follow;
// "0-0" is read as "O-O"); the all-zero move when none does.
Move parseSan(Board& board, std::string_view text);

}  // namespace qev
