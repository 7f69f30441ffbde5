/*
 * Hands out a node's moves one at a time through a chain of stages, each falling through to the
 * next when it has nothing to give. One of the three start forms sets the picker up, then next is
 * called until it returns false or the caller has its cut-off. All stages work in place on the
 * caller's list, with index bounds marking their regions and scores kept parallel to the moves, so
 * nobody else may change the list in between. Remembered moves are checked against the position or
 * the list before they are yielded, and later stages leave them out.
 */
#include "search/MovePicker.h"

#include <utility>

#include "search/Exchange.h"
#include "search/Search.h"

namespace qev {

namespace {

// A capture whose victim is worth at least its attacker cannot lose material, nor can a legal
// capture by the king, which nothing takes back: only the others need the exchange computed.
bool mayLoseMaterial(const Move& move) {
    // A promotion is always examined, because the pawn's own value says nothing about losing the
    // new piece.
    return move.isPromotion || (move.piece != King && ExchangeValue[move.capturedPiece] < ExchangeValue[move.piece]);
}

}  // namespace

// Clears what the start forms then set, so it must run before their own assignments. The
// killersWanted, quietsWanted and exchangeOrder flags are not reset here; each form has to set
// them.
void MovePicker::start(Search& owner, Board& position, MoveList& moves, int nodePly) {
    search = &owner;
    board = &position;
    list = &moves;
    ply = nodePly;
    stage = Stage::TableMove;
    generated = lazyLegality = skipQuiets = false;
    tableMove = Move();
    candidateCount = candidateIndex = specialCount = 0;
    noisyEnd = quietStart = losingEnd = current = end = 0;
}

bool MovePicker::losesMaterial(const Board& board, const Move& move) {
    // The cheap test runs first and spares most exchanges; an even exchange of 0 does not count as
    // a loss.
    return mayLoseMaterial(move) && staticExchange(board, move) < 0;
}

void MovePicker::startNode(Search& owner, Board& position, MoveList& moves, const Move& stored, int nodePly) {
    start(owner, position, moves, nodePly);
    killersWanted = quietsWanted = exchangeOrder = true;
    tableMove = stored;
    // Found before any move is generated, since the table's move and the killers are tested for
    // legality with it.
    legality = position.findLegality();
}

void MovePicker::startList(Search& owner, Board& position, MoveList& moves, const Move& stored, int nodePly) {
    start(owner, position, moves, nodePly);
    killersWanted = quietsWanted = exchangeOrder = true;
    tableMove = stored;
    // Makes the stages look moves up in the list instead of asking the board, and skip generation;
    // partition then supplies the noisyEnd that generation would have set.
    generated = true;
    partition();
}

void MovePicker::startQuiescence(Search& owner, Board& position, MoveList& moves, bool inCheck) {
    // No killers here, so the ply is not read.
    start(owner, position, moves, 0);
    killersWanted = false;
    quietsWanted = exchangeOrder = inCheck;
    // Out of check there is no table move, killer or quiet stage, so nothing reads legality and it
    // can stay unset.
    if (inCheck) legality = position.findLegality();
    else lazyLegality = true;
}

void MovePicker::partition() {
    int noisy = 0;
    for (int i = 0; i < list->count; ++i) {
        // Everything before noisy is a capture or promotion, everything from there to i is quiet.
        // Quiet, capture, quiet, capture becomes both captures, then the second quiet move, then
        // the first.
        if (list->moves[i].isCapture || list->moves[i].isPromotion) std::swap(list->moves[i], list->moves[noisy++]);
    }
    noisyEnd = noisy;
}

// One step of a selection sort, so a node that cuts off early does not pay for ordering the rest.
// It needs current < end, and the earlier place wins a tie.
void MovePicker::bringBest() {
    int best = current;
    for (int j = current + 1; j < end; ++j)
        if (scores[j] > scores[best]) best = j;
    if (best != current) {
        std::swap(list->moves[current], list->moves[best]);
        std::swap(scores[current], scores[best]);
    }
}

bool MovePicker::yielded(const Move& move) const {
    // By now tableMove is either the move really handed out or empty, since next replaces it with
    // the result of its check.
    if (sameMove(move, tableMove)) return true;
    for (int i = 0; i < specialCount; ++i)
        if (sameMove(move, specials[i])) return true;
    return false;
}

Move MovePicker::findInList(const Move& move, int from) const {
    for (int i = from; i < list->count; ++i)
        if (sameMove(list->moves[i], move)) return list->moves[i];
    return Move();
}

bool MovePicker::nextKiller(Move& move) {
    while (candidateIndex < candidateCount) {
        // The index moves on before any return, so the next call resumes with the following
        // candidate. A counter-move equal to a yielded killer is dropped by the yielded test.
        const Move candidate = candidates[candidateIndex++];
        if (candidate.isEmpty() || yielded(candidate)) continue;
        // A killer of another position may be a capture here, which its own stage yields.
        const Move found = generated ? findInList(candidate, quietStart) : board->legalMove(candidate, legality);
        if (found.isEmpty() || found.isCapture || found.isPromotion || (skipQuiets && !found.givesCheck)) continue;
        specials[specialCount++] = found;
        move = found;
        return true;
    }
    return false;
}

bool MovePicker::next(Move& move) {
    switch (stage) {
        case Stage::TableMove:
            // Set before the return, so the next call goes on with the captures whether or not a
            // table move is handed out.
            stage = Stage::Captures;
            if (!tableMove.isEmpty()) {
                tableMove = generated ? findInList(tableMove, 0) : board->legalMove(tableMove, legality);
                if (!tableMove.isEmpty()) {
                    move = tableMove;
                    return true;
                }
            }
            [[fallthrough]];
        case Stage::Captures:
            if (!generated) {
                list->count = 0;
                if (lazyLegality) board->addCaptures(*list);
                else board->addCaptures(*list, legality, quietsWanted);
                noisyEnd = list->count;
            }
            // quietStart keeps the full count of captures and promotions, while end may shrink
            // below it in the loop.
            quietStart = end = noisyEnd;
            current = 0;
            for (int i = 0; i < end;) {
                if (sameMove(list->moves[i], tableMove)) {
                    // The last move fills the gap and i stays put, so that move is examined too.
                    // With four moves and the table's at place 1, place 3 moves to 1 and end
                    // becomes 3; the leftover at place 3 lies outside every later region.
                    list->moves[i] = list->moves[--end];
                    continue;
                }
                scores[i] = search->captureOrderScore(list->moves[i]);
                ++i;
            }
            stage = Stage::GoodCaptures;
            [[fallthrough]];
        case Stage::GoodCaptures:
            while (current < end) {
                bringBest();
                const Move& candidate = list->moves[current];
                if (exchangeOrder && losesMaterial(*board, candidate)) {
                    // Losing captures are parked at the front, in places whose moves were already
                    // yielded. With places 0 and 1 yielded and a loser at 2, it swaps with place
                    // 0, losingEnd becomes 1 and current 3.
                    std::swap(list->moves[current], list->moves[losingEnd]);
                    std::swap(scores[current], scores[losingEnd]);
                    ++losingEnd;
                    ++current;
                    continue;
                }
                move = list->moves[current++];
                return true;
            }
            if (killersWanted) {
                // Past the killer table's rows the counter-move can still be a candidate.
                if (ply < MaxPly) {
                    candidates[0] = search->killers[ply][0];
                    candidates[1] = search->killers[ply][1];
                    candidateCount = 2;
                }
                if (board->historyCount > 0) {
                    const Move& last = board->history[board->historyCount - 1].move;
                    if (!last.isEmpty()) candidates[candidateCount++] = search->counterMoves[last.colour][last.from][last.to];
                }
            }
            stage = Stage::Killers;
            [[fallthrough]];
        case Stage::Killers:
            if (nextKiller(move)) return true;
            // Shrinking end left list->count at noisyEnd, so newly generated quiet moves are
            // appended exactly from quietStart. If none are wanted, the region is empty and the
            // next stage passes straight through.
            current = end = quietStart;
            if (quietsWanted) {
                if (!generated) board->addQuietMoves(*list, legality);
                end = list->count;
                for (int i = quietStart; i < end;) {
                    const Move& quiet = list->moves[i];
                    if (yielded(quiet) || (skipQuiets && !quiet.givesCheck)) {
                        list->moves[i] = list->moves[--end];
                        continue;
                    }
                    scores[i] = search->quietOrderScore(quiet);
                    ++i;
                }
            }
            stage = Stage::Quiets;
            [[fallthrough]];
        case Stage::Quiets:
            while (current < end) {
                bringBest();
                move = list->moves[current++];
                // Tested again because skipQuietMoves may be called after these moves were scored.
                if (!skipQuiets || move.givesCheck) return true;
            }
            current = 0;
            // The parked captures still have their scores: the swaps moved both together, and the
            // quiet scores were written from quietStart on, beyond them. Without exchangeOrder
            // losingEnd is 0 and nothing is left to pick.
            end = losingEnd;
            stage = Stage::LosingCaptures;
            [[fallthrough]];
        case Stage::LosingCaptures:
            if (current < end) {
                bringBest();
                move = list->moves[current++];
                return true;
            }
            stage = Stage::Done;
            [[fallthrough]];
        // Further calls keep returning false, as does a picker that was built but not started.
        case Stage::Done:
            break;
    }
    return false;
}

}  // namespace qev
