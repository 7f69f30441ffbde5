#include <algorithm>
#include <cassert>
#include <climits>

#include "board/Board.h"
#include "search/MoveOrdering.h"
#include "search/Search.h"

namespace qev {

namespace {

// Stored depths are 8 bits wide; deeper nodes than that cannot arise from a sane limit.
int storedDepth(int depth) { return std::min(depth, 255); }

// A capture of equal value answered on the same square.
bool isRecapture(const Board& board, const Move& move, const int (&pieceValue)[6]) {
    if (board.historyCount <= 1) return false;
    const Move& previous = board.history[board.historyCount - 2].move;
    return previous.isCapture && move.to == previous.to && previous.capturedPiece != Pawn &&
           pieceValue[previous.capturedPiece] == pieceValue[previous.piece];
}

// The depth of the null-move search: 4 plies less from depth 6 on, 3 less at depths 4 and 5,
// and 0 (the quiescence search) below.
int nullMoveDepth(int depth) { return depth > 5 ? depth - 4 : depth >= 4 ? depth - 3 : 0; }

// Extensions stay within 2^iterationDepth plies, so a shallow iteration cannot run away.
bool extensionsAllowed(int newPly, int iterationDepth) {
    return iterationDepth >= 31 || newPly <= (1 << iterationDepth);
}

}  // namespace

int Search::alphaBeta(Board& board, int depth, int alpha, int beta) {
    // 1. Abandon the whole search once the deadline has passed.
    checkClock();
    const int p = ply;
    assert(p < MaxPly && depth >= 0);
    pvLength[p] = p;

    const std::uint64_t key = board.positionKey();

    // 2. Ply limit: the variation table has no row beyond.
    if (p > LastSearchedPly) return beta;

    // 3. One earlier occurrence since the last irreversible ply is a draw.
    if (p != 0) {
        for (int i = board.historyCount - 1; i >= 0 && !board.history[i].isIrreversible; --i) {
            if (board.history[i].key == key) return 0;
        }
    }

    if (depth == 0) return quiesce(board, alpha, beta);

    // 4. Table cutoffs.
    // A root that searches only some moves takes no cutoff; nor does the main thread's root
    // while helper threads fill the table.
    const bool filtered = p == 0 && rootFiltered;
    const HashEntry* entry = (p != 0 || rootCutoffs) && !filtered ? table->probe(key) : nullptr;
    if (entry != nullptr && entry->depth >= depth) {
        const int stored = entry->score;
        switch (entry->bound) {
            case ExactScore:
                if (stored >= beta) return stored;
                updatePV(entry->move());
                return stored;
            case UpperBound:
                if (alpha >= stored) return alpha;
                break;
            case LowerBound:
                if (beta <= stored) return beta;
                break;
            default:
                break;
        }
    }

    countMaterial(board);
    const int side = board.sideToMove;
    const bool inCheck = board.isAttacked(board.kingSquare[side], side);

    // 5. Null move: if passing still holds beta, a real move will too.
    bool threat = false;
    const bool afterNullMove = board.historyCount > 0 && board.history[board.historyCount - 1].isNullMove;
    if (p >= 2 && !inCheck && !afterNullMove && nonPawnMaterial[side] > NullMoveMaterial) {
        board.makeNullMove();
        ++ply;
        const int reduced = nullMoveDepth(depth);
        const int nullScore = reduced > 0 ? -alphaBeta(board, reduced, -beta, -beta + 1) : -quiesce(board, -beta, -beta + 1);
        board.unmakeMove();
        --ply;
        if (nullScore >= beta) return beta;
        threat = nullScore < MateThreatBound;
    }

    // 6. Moves; none is mate or stalemate, kept deep enough to answer any later probe.
    MoveList& list = moveLists[p];
    board.generateMoves(list);
    orderMoves(list, p, key);
    if (list.count == 0) {
        const int score = inCheck ? p - MateScore : 0;
        table->store(key, GameEndStoredDepth, score, ExactScore);
        return score;
    }
    // A single reply extends by the moves the position has, whatever the root may search.
    const int legalMoves = list.count;
    if (filtered) filterRootMoves(list);

    // 7. Move loop with principal-variation windows.
    int bound = UpperBound;
    bool raised = false;
    Move best;
    for (int i = 0; i < list.count; ++i) {
        const Move move = list.moves[i];
        if (p == 0) rootProgress = {i + 1, list.count, move};
        makeSearchMove(board, move);

        int extension = 0;
        if (extensionsAllowed(p + 1, iterationDepth)) {
            // A node in check extends every evasion, so forced lines are seen to their end.
            if (inCheck || isAdvance(move) || threat || isRecapture(board, move, evaluation->pieceValue)) {
                extension = 1;
            }
            if (legalMoves == 1) ++extension;
        }
        const int newDepth = depth - 1 + extension;
        int score;
        if (!raised) {
            score = -alphaBeta(board, newDepth, -beta, -alpha);
        } else {
            score = -alphaBeta(board, newDepth, -alpha - 1, -alpha);
            if (alpha < score && score < beta) score = -alphaBeta(board, newDepth, -beta, -alpha);
        }
        unmakeSearchMove(board);

        if (score > alpha) {
            // Never cleared, so a long run of games must not overflow the score.
            int& moveHistory = (*history)[move.colour][move.from][move.to];
            moveHistory = moveHistory <= INT_MAX - depth ? moveHistory + depth : INT_MAX;
            updatePV(move);
            if (score >= beta) {
                if (!filtered) table->store(key, storedDepth(depth), score, move, LowerBound);
                return score;
            }
            alpha = score;
            bound = ExactScore;
            raised = true;
            best = move;
        }
    }

    if (filtered) return alpha;
    if (bound == ExactScore) table->store(key, storedDepth(depth), alpha, best, ExactScore);
    else table->store(key, storedDepth(depth), alpha, UpperBound);
    return alpha;
}

}  // namespace qev
