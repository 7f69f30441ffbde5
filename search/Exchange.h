#pragma once
// The static exchange evaluation: what a capture wins or loses on its square when both sides
// go on capturing there with their cheapest pieces, each free to stop. The strong search
// orders captures by it and leaves out the losing ones in the quiescence search.

#include "board/Move.h"

namespace qev {

class Board;

// Fixed values of the exchange, in centipawns; the king is never given up.
inline constexpr int ExchangeValue[6] = {100, 300, 300, 500, 900, 20000};

// The material the side to move wins by the move and the best exchange after it (a quiet
// move counts what it loses if the square is attacked). The move is one generated here.
int staticExchange(const Board& board, const Move& move);
// staticExchange(board, move) >= threshold, without the exchange where the move's first gain
// decides it: the exchange wins at most that gain, and loses at most the moved piece after it.
bool exchangeAtLeast(const Board& board, const Move& move, int threshold);

}  // namespace qev
