#include "search/Exchange.h"

#include <algorithm>

#include "board/Board.h"
#include "board/SquareSets.h"

namespace qev {

int staticExchange(const Board& board, const Move& move) {
    const int to = move.to;
    SquareSet occupied = board.occupied() ^ squareBit(move.from);
    int gain[32];
    gain[0] = move.isCapture ? ExchangeValue[move.capturedPiece] : 0;
    // En passant: the captured pawn is not on the target square.
    if (move.isCapture && board.colours[to] == Empty) occupied ^= squareBit(to + (move.colour == White ? -8 : 8));
    int onSquare = move.piece;
    if (move.isPromotion) {
        gain[0] += ExchangeValue[move.promotion] - ExchangeValue[Pawn];
        onSquare = move.promotion;
    }
    int side = opponent(move.colour);
    int depth = 0;
    while (depth < 31) {
        const SquareSet attackers = board.attackersOf(to, side, occupied) & occupied;
        if (attackers == 0) break;
        int piece = Pawn;
        while ((attackers & board.pieceMask[side][piece]) == 0) ++piece;
        // A king takes only when nothing takes back.
        if (piece == King && (board.attackersOf(to, opponent(side), occupied) & occupied) != 0) break;
        ++depth;
        // The side to capture wins what stands there, less what it had won before.
        gain[depth] = ExchangeValue[onSquare] - gain[depth - 1];
        occupied ^= squareBit(lowestSquare(attackers & board.pieceMask[side][piece]));
        onSquare = piece;
        side = opponent(side);
    }
    // Each side takes the better of capturing and standing still, from the last capture back.
    for (; depth > 0; --depth) gain[depth - 1] = -std::max(-gain[depth - 1], gain[depth]);
    return gain[0];
}

bool exchangeAtLeast(const Board& board, const Move& move, int threshold) {
    int first = move.isCapture ? ExchangeValue[move.capturedPiece] : 0;
    int onSquare = move.piece;
    if (move.isPromotion) {
        first += ExchangeValue[move.promotion] - ExchangeValue[Pawn];
        onSquare = move.promotion;
    }
    if (first < threshold) return false;
    if (first - ExchangeValue[onSquare] >= threshold) return true;
    return staticExchange(board, move) >= threshold;
}

}  // namespace qev
