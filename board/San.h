#pragma once
// Standard algebraic notation, the notation of books and PGN files: Nf3, exd5, O-O, e8=Q, Rad1+.

#include <string>
#include <string_view>

#include "board/Move.h"

namespace qev {

class Board;

// The legal move of the position that the text names; the all-zero move when it names none
// or more than one. Read: a piece letter (K, Q, R, B, N; none for a pawn), the origin's
// file, rank or both where the move needs telling apart (more is allowed if it is right),
// "x" (optional; when given, the move must capture), the target square, a promotion
// ("=Q" or "Q"; a pawn reaching the last rank needs one), then at most one "+" or "#",
// which is not checked. Castling is O-O or O-O-O, with letters O or digits 0. The board is
// left as it was.
Move parseSan(Board& board, std::string_view text);

// The move in standard algebraic notation with the least disambiguation that tells it
// apart, "+" for a check and "#" for a mate; empty when the move is not legal in the position.
std::string moveToSan(Board& board, const Move& move);

}  // namespace qev
