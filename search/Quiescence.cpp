#include "board/Board.h"
#include "search/Search.h"

namespace qev {

int Search::quiesce(Board& board, int alpha, int beta) {
    const int p = ply;
    // 1. Stand pat, in check too.
    const int standPat = evaluation->evaluate(board);
    if (p < MaxPly) pvLength[p] = p;
    if (standPat > alpha) {
        if (standPat >= beta) return standPat;
        alpha = standPat;
    }
    // Checks answered by checks could go on for ever; the path must fit the board's history.
    if (p >= QuiescencePlyLimit || board.historyCount + 1 >= HistoryCapacity) return alpha;

    // 2. Captures only, or every move out of check.
    const int side = board.sideToMove;
    const bool inCheck = board.isAttacked(board.kingSquare[side], side);
    MoveList& list = moveLists[p];
    if (inCheck) board.generateMoves(list);
    else board.generateCaptures(list);
    const std::uint64_t key = board.positionKey();
    orderMoves(list, p, key);

    for (int i = 0; i < list.count; ++i) {
        const Move move = list.moves[i];
        makeSearchMove(board, move);
        const int score = -quiesce(board, -beta, -alpha);
        unmakeSearchMove(board);
        if (score > alpha) {
            updatePV(move);
            if (score >= beta) return score;
            alpha = score;
        }
    }

    // 3. Mate scores the same at any ply here; stalemate is not recognised.
    if (list.count == 0 && inCheck) {
        table->store(key, GameEndStoredDepth, -MateScore, ExactScore);
        return -MateScore;
    }
    return alpha;
}

}  // namespace qev
