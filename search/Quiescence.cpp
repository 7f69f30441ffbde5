#include <algorithm>

#include "board/Board.h"
#include "search/Exchange.h"
#include "search/MovePicker.h"
#include "search/Search.h"
#include "search/StrongConstants.h"

namespace qev {

template <typename Rules>
int Search::quiesceWith(Board& board, int alpha, int beta) {
    const int p = ply;
    if (p < MaxPly) pvLength[p] = p;
    const int side = board.sideToMove;
    if constexpr (Rules::strong) {
        // In check every evasion is searched and a mate counts from the root; otherwise the
        // side to move may stand pat on its evaluation.
        // The table answers as in the main search: any entry is at least as deep as this node.
        const std::uint64_t key = board.positionKey();
        const bool pvNode = beta - alpha > 1;
        const HashEntry* entry = table->probeStrong(key);
        int tableEval = NoStaticEval;
        if (entry != nullptr) {
            const int stored = fromTable(entry->score, p);
            if (!pvNode && (entry->bound == ExactScore || (entry->bound == LowerBound && stored >= beta) ||
                            (entry->bound == UpperBound && stored <= alpha)))
                return stored;
            tableEval = entry->staticEval;
        }
        const bool inCheck = board.isAttacked(board.kingSquare[side], side);
        const int staticEval = inCheck ? NoStaticEval : tableEval != NoStaticEval ? tableEval : strongEvaluation(board);
        const int standPat = inCheck ? p - MateScore : staticEval;
        if (!inCheck) {
            if (standPat >= beta) {
                if (entry == nullptr) table->storeStrong(key, 0, toTable(standPat, p), staticEval, Move(), LowerBound);
                return standPat;
            }
            alpha = std::max(alpha, standPat);
        }
        const int alphaAtStart = alpha;
        if (p >= QuiescencePlyLimit || board.historyCount + 1 >= HistoryCapacity) return alpha;
        Move bestMove;
        MovePicker picker;
        picker.startQuiescence(*this, board, moveLists[p], inCheck);
        bool anyMove = false;
        for (Move move; picker.next(move);) {
            anyMove = true;
            if (!inCheck && !move.isPromotion) {
                if (move.isCapture &&
                    standPat + ExchangeValue[move.capturedPiece] + strongParameters[StrongParameter::DeltaMargin] <= alpha)
                    continue;
                if (Rules::exchangePruning && MovePicker::losesMaterial(board, move)) continue;
            }
            makeSearchMove(board, move);
            const int score = -quiesceWith<Rules>(board, -beta, -alpha);
            unmakeSearchMove(board);
            if (score > alpha) {
                updatePV(move);
                if (score >= beta) {
                    table->storeStrong(key, 0, toTable(score, p), staticEval, move, LowerBound);
                    return score;
                }
                alpha = score;
                bestMove = move;
            }
        }
        if (inCheck && !anyMove) return p - MateScore;
        table->storeStrong(key, 0, toTable(alpha, p), staticEval, bestMove, alpha > alphaAtStart ? ExactScore : UpperBound);
        return alpha;
    } else {
        // 1. Stand pat, in check too.
        const int standPat = evaluation->evaluate(board);
        if (standPat > alpha) {
            if (standPat >= beta) return standPat;
            alpha = standPat;
        }
        // Checks answered by checks could go on for ever; the path must fit the board's history.
        if (p >= QuiescencePlyLimit || board.historyCount + 1 >= HistoryCapacity) return alpha;

        // 2. Captures only, or every move out of check.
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
}

template int Search::quiesceWith<DesignedRules>(Board&, int, int);
template int Search::quiesceWith<StrongRules>(Board&, int, int);

}  // namespace qev
