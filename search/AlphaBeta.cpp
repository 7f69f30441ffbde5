#include <algorithm>
#include <cassert>
#include <climits>
#include <type_traits>

#include "board/Board.h"
#include "search/Exchange.h"
#include "search/MoveOrdering.h"
#include "search/MovePicker.h"
#include "search/Search.h"
#include "search/StrongConstants.h"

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

// The strong profile's check extension stops at twice the iteration depth: a line of checks
// is followed to its end, but cannot make one iteration cost as much as many.
bool checkExtensionAllowed(int newPly, int iterationDepth) { return newPly < 2 * iterationDepth; }


}  // namespace

template <typename Rules>
int Search::alphaBetaWith(Board& board, int depth, int alpha, int beta) {
    constexpr bool strong = Rules::strong;
    // 1. Abandon the whole search once the deadline has passed.
    if constexpr (strong) {
        if (nodeLimit > 0 && nodes >= nodeLimit && deadline != NoDeadline) throw Abort{};
        if (nodes >= nextClockCheck) {
            nextClockCheck = nodes + 1024;
            checkClockNow();
        }
    } else {
        checkClock();
    }
    // The node that verifies a null move's cutoff tries no null move itself, nor a static cutoff:
    // only its moves can show the zugzwang.
    bool verifying = false;
    if constexpr (Rules::nullMoveVerification) {
        verifying = verifyingNullMove;
        verifyingNullMove = false;
    }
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

    if (depth == 0) return quiesceWith<Rules>(board, alpha, beta);

    // A window wider than a null window: a node on the principal variation, never pruned.
    const bool pvNode = beta - alpha > 1;
    if constexpr (strong) {
        // No mate can be nearer than this ply: the window shrinks to the mates still possible.
        alpha = std::max(alpha, p - MateScore);
        beta = std::min(beta, MateScore - p - 1);
        if (alpha >= beta) return alpha;
    }

    // 4. Table cutoffs.
    // A root that searches only some moves takes no cutoff; nor does the main thread's root
    // while helper threads fill the table.
    const bool filtered = p == 0 && rootFiltered;
    // The test of a singular move leaves the node's entry alone: its result is not the node's.
    [[maybe_unused]] Move excluded;
    if constexpr (strong) excluded = excludedMove[p];
    const bool excluding = strong && !excluded.isEmpty();
    const bool probed = (p != 0 || rootCutoffs) && !filtered && !excluding;
    const HashEntry* entry = !probed ? nullptr : strong ? table->probeStrong(key) : table->probe(key);
    Move tableMove;
    int tableEval = NoStaticEval;
    // The entry's fields, copied: the probes of the children overwrite it.
    [[maybe_unused]] int tableDepth = -1, tableBound = NoBound, tableScore = 0;
    if constexpr (strong) {
        if (entry != nullptr) {
            tableMove = entry->move();
            tableEval = entry->staticEval;
            const int stored = fromTable(entry->score, p);
            tableDepth = entry->depth;
            tableBound = entry->bound;
            tableScore = stored;
            // Not on the principal variation, whose line the table may not hold whole.
            if (!pvNode && entry->depth >= depth &&
                (entry->bound == ExactScore || (entry->bound == LowerBound && stored >= beta) ||
                 (entry->bound == UpperBound && stored <= alpha))) {
                return stored;
            }
        }
    } else if (entry != nullptr && entry->depth >= depth) {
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
    // The strong profile's pruning reads the static evaluation; it means nothing in check.
    int staticEval = -MateScore;
    if constexpr (strong) {
        if (!inCheck) staticEval = tableEval != NoStaticEval ? tableEval : strongEvaluation(board);
    }
    // What the strong table stores beside a result: the evaluation, none in check.
    [[maybe_unused]] const int evalToStore = inCheck ? NoStaticEval : staticEval;
    // 5a. Reverse futility.
    if constexpr (Rules::reverseFutility) {
        if (!pvNode && !inCheck && p > 0 && !verifying && depth <= ReverseFutilityDepth && beta > -MateBand && beta < MateBand &&
            !excluding && staticEval - strongParameters[StrongParameter::ReverseFutilityMargin] * depth >= beta) {
            return staticEval;
        }
    }

    // 5. Null move: if passing still holds beta, a real move will too.
    bool threat = false;
    const bool afterNullMove = board.historyCount > 0 && board.history[board.historyCount - 1].isNullMove;
    if constexpr (strong) {
        const int pieces = nonPawnMaterial[side] - evaluation->pieceValue[King];
        if (!pvNode && !inCheck && p > 0 && !afterNullMove && !verifying && !excluding && pieces > 0 && staticEval >= beta &&
            beta < MateBand && depth >= 2) {
            board.makeNullMove();
            ++ply;
            const int reduced = strongNullMoveDepth(depth);
            const int nullScore = reduced > 0 ? -alphaBetaWith<Rules>(board, reduced, -beta, -beta + 1)
                                              : -quiesceWith<Rules>(board, -beta, -beta + 1);
            board.unmakeMove();
            --ply;
            if (nullScore >= beta) {
                if constexpr (!Rules::nullMoveVerification) return beta;
                if (pieces >= NullVerificationMaterial || depth < NullVerificationDepth) return beta;
                verifyingNullMove = true;
                if (alphaBetaWith<Rules>(board, reduced, beta - 1, beta) >= beta) return beta;
            }
        }
    } else if (p >= 2 && !inCheck && !afterNullMove && nonPawnMaterial[side] > NullMoveMaterial) {
        board.makeNullMove();
        ++ply;
        const int reduced = nullMoveDepth(depth);
        const int nullScore = reduced > 0 ? -alphaBeta(board, reduced, -beta, -beta + 1) : -quiesce(board, -beta, -beta + 1);
        board.unmakeMove();
        --ply;
        if (nullScore >= beta) return beta;
        threat = nullScore < MateThreatBound;
    }

    // 5b. Internal iterative reduction.
    if constexpr (Rules::internalIterativeReduction) {
        if (tableMove.isEmpty() && !excluding && depth >= ReductionWithoutTableMove) --depth;
    }

    // 5c. Singular extension, tested before this node's list is made: the test's node at
    // this ply makes its own in the same row.
    bool singular = false;
    if constexpr (Rules::singularExtension) {
        if (p > 0 && !excluding && depth >= SingularDepth && !tableMove.isEmpty() && tableBound != UpperBound &&
            tableDepth >= depth - SingularTableDepth && tableScore > -MateBand && tableScore < MateBand &&
            checkExtensionAllowed(p + 1, iterationDepth)) {
            const int singularBeta = tableScore - SingularMargin * depth;
            // Cleared however the test ends, an abandoned search included.
            struct Exclusion {
                Move& slot;
                ~Exclusion() { slot = Move(); }
            } exclusion{excludedMove[p] = tableMove};
            const int score = alphaBetaWith<Rules>(board, (depth - 1) / 2, singularBeta - 1, singularBeta);
            pvLength[p] = p;
            if (score < singularBeta) {
                singular = true;
                ++singularExtensions;
            } else if (singularBeta >= beta) {
                return singularBeta;
            }
        }
    }

    // 6. Moves; none is mate or stalemate, kept deep enough to answer any later probe.
    const auto gameEnd = [&] {
        const int score = inCheck ? p - MateScore : 0;
        if constexpr (strong) table->storeStrong(key, GameEndStoredDepth, toTable(score, p), evalToStore, Move(), ExactScore);
        else table->store(key, GameEndStoredDepth, score, ExactScore);
        return score;
    };
    MoveList& list = moveLists[p];
    // The strong profile's picker, and the moves searched before a cutoff, which lose history;
    // the designed frame holds none of them.
    struct StrongNode {
        MovePicker picker;
        Move quietsTried[MoveListCapacity];
        Move capturesTried[MoveListCapacity];
        int quietCount = 0, captureCount = 0;
        std::int64_t nodesBefore = 0;  // at the root: the moves made before the move searched
    };
    struct DesignedNode {};
    [[maybe_unused]] std::conditional_t<strong, StrongNode, DesignedNode> node;
    // The designed search orders the whole list; the strong root keeps it whole for the moves
    // a GUI chose, and a strong node elsewhere generates each stage as it comes to it.
    int legalMoves = 0;
    if (!strong || p == 0) {
        board.generateMoves(list);
        if constexpr (!strong) orderMoves(list, p, key);
        if (list.count == 0) return gameEnd();
        // A single reply extends by the moves the position has, whatever the root may search.
        legalMoves = list.count;
        if (filtered) filterRootMoves(list);
    }
    if constexpr (strong) {
        if (p == 0) node.picker.startList(*this, board, list, tableMove, p);
        else node.picker.startNode(*this, board, list, tableMove, p);
        if (p == 0) bestMoveNodes = 0;
    }

    // 7. Move loop with principal-variation windows.
    int bound = UpperBound;
    bool raised = false;
    Move best;
    int searched = 0;
    // Moves taken from the list, the pruned ones too.
    int picked = 0;
    for (;;) {
        Move move;
        if constexpr (strong) {
            if (!node.picker.next(move)) break;
        } else {
            if (picked == list.count) break;
            move = list.moves[picked];
        }
        ++picked;
        const bool quiet = !move.isCapture && !move.isPromotion;
        if constexpr (strong) {
            if (excluding && sameMove(move, excluded)) continue;
            // 7a. Quiet moves near the frontier that cannot matter are not searched; never
            // in check, nor a move that checks, nor while every score so far is a mate. Both
            // rules then hold for every later quiet move, as searched and alpha only grow.
            if (p > 0 && searched > 0 && !inCheck && quiet && !move.givesCheck && alpha > -MateBand) {
                if ((Rules::lateMovePruning && depth <= LateMovePruningDepth &&
                     searched >= strongParameters.lateMoveCount(depth)) ||
                    (Rules::futility && depth <= FutilityDepth && staticEval + strongParameters.futilityMargin(depth) <= alpha)) {
                    node.picker.skipQuietMoves();
                    continue;
                }
            }
            if (Rules::exchangePruningInSearch && p > 0 && searched > 0 && !inCheck && !pvNode && alpha > -MateBand &&
                depth <= ExchangePruningDepth && !move.isPromotion && !move.givesCheck) {
                const int margin = strongParameters[move.isCapture ? StrongParameter::CaptureLossMargin : StrongParameter::QuietLossMargin] * depth;
                if (!exchangeAtLeast(board, move, -margin)) continue;
            }
        }
        if (p == 0) rootProgress = {picked, list.count, move};
        [[maybe_unused]] int moveHistory = 0;
        if constexpr (Rules::historyReductions) {
            if (quiet && searched >= ReductionFirstMoves) moveHistory = quietOrderScore(move);
        }
        if constexpr (strong) {
            if (p == 0) node.nodesBefore = nodes;
        }
        makeSearchMove(board, move);

        int extension = 0;
        if constexpr (strong) {
            if (move.givesCheck && checkExtensionAllowed(p + 1, iterationDepth)) extension = 1;
            else if (singular && sameMove(move, tableMove)) extension = 1;
        } else if (extensionsAllowed(p + 1, iterationDepth)) {
            // A node in check extends every evasion, so forced lines are seen to their end.
            if (inCheck || isAdvance(move) || threat || isRecapture(board, move, evaluation->pieceValue)) {
                extension = 1;
            }
            if (legalMoves == 1) ++extension;
        }
        const int newDepth = depth - 1 + extension;
        int score;
        if constexpr (strong) {
            if (searched == 0) {
                score = -alphaBetaWith<Rules>(board, newDepth, -beta, -alpha);
            } else {
                int reduction = 0;
                if (Rules::lateMoveReductions && depth >= ReductionMinDepth && searched >= ReductionFirstMoves && quiet &&
                    !inCheck && !move.givesCheck) {
                    reduction = reductions[std::min(depth, 63)][std::min(searched, 63)];
                    if (pvNode) --reduction;
                    if (sameMove(move, killers[p][0]) || sameMove(move, killers[p][1])) --reduction;
                    if (Rules::historyReductions)
                        reduction -= std::clamp(moveHistory / strongParameters[StrongParameter::HistoryReductionScale], -HistoryReductionLimit,
                                                HistoryReductionLimit);
                    reduction = std::clamp(reduction, 0, newDepth - 1);
                }
                score = -alphaBetaWith<Rules>(board, newDepth - reduction, -alpha - 1, -alpha);
                if (reduction > 0 && score > alpha) score = -alphaBetaWith<Rules>(board, newDepth, -alpha - 1, -alpha);
                if (alpha < score && score < beta) score = -alphaBetaWith<Rules>(board, newDepth, -beta, -alpha);
            }
        } else if (!raised) {
            score = -alphaBeta(board, newDepth, -beta, -alpha);
        } else {
            score = -alphaBeta(board, newDepth, -alpha - 1, -alpha);
            if (alpha < score && score < beta) score = -alphaBeta(board, newDepth, -beta, -alpha);
        }
        unmakeSearchMove(board);
        ++searched;

        if (score > alpha) {
            if constexpr (strong) {
                if (p == 0) bestMoveNodes = nodes - node.nodesBefore;
            }
            if constexpr (!strong) {
                // Never cleared, so a long run of games must not overflow the score.
                int& moveHistory = (*history)[move.colour][move.from][move.to];
                moveHistory = moveHistory <= INT_MAX - depth ? moveHistory + depth : INT_MAX;
            }
            updatePV(move);
            if (score >= beta) {
                if constexpr (strong) {
                    if (quiet) rewardQuietMove(board, move, depth, node.quietsTried, node.quietCount);
                    rewardCaptures(move, depth, node.capturesTried, node.captureCount);
                }
                if constexpr (strong) {
                    if (!filtered && !excluding) table->storeStrong(key, depth, toTable(score, p), evalToStore, move, LowerBound);
                } else if (!filtered) {
                    table->store(key, storedDepth(depth), score, move, LowerBound);
                }
                return score;
            }
            alpha = score;
            bound = ExactScore;
            raised = true;
            best = move;
        }
        if constexpr (strong) {
            if (quiet) node.quietsTried[node.quietCount++] = move;
            else if (move.isCapture) node.capturesTried[node.captureCount++] = move;
        }
    }

    if (strong && p > 0 && picked == 0) return gameEnd();
    if (filtered || excluding) return alpha;
    if constexpr (strong) {
        table->storeStrong(key, depth, toTable(alpha, p), evalToStore, best, bound);
    } else if (bound == ExactScore) {
        table->store(key, storedDepth(depth), alpha, best, ExactScore);
    } else {
        table->store(key, storedDepth(depth), alpha, UpperBound);
    }
    return alpha;
}

template int Search::alphaBetaWith<DesignedRules>(Board&, int, int, int);
template int Search::alphaBetaWith<StrongRules>(Board&, int, int, int);

}  // namespace qev
