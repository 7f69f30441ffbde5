/*
 * Ranks moves so that the search tries the likeliest cut-offs early, by two separate schemes.
 * Search::orderMoves sorts a finished list with compareMoves and then lifts one remembered move to
 * the front, from the previous variation or the table. MovePicker instead reads plain integer
 * scores from captureOrderScore and quietOrderScore. Those scores, the killers and the
 * counter-moves are learnt by rewardQuietMove and rewardCaptures, so results from one node steer
 * the order at later ones.
 */
#include "search/MoveOrdering.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "board/Board.h"
#include "board/Random.h"
#include "board/Types.h"
#include "search/Exchange.h"
#include "search/HashTable.h"
#include "search/Search.h"
#include "search/StrongConstants.h"

namespace qev {

HistoryTable historyScores = {};

namespace {

// A promotion ranks above every capture, the queen's first; castling ranks above every piece.
constexpr int PromotionBase = 100, PromotionStep = 10, CastlingBonus = 10;

}  // namespace

// A defended victim numbered 1 taken by a piece numbered 4 gives 1 - 4 = -3, or 1 if the capture
// also gives check. A quiet move that neither checks nor promotes stays at 0, between the winning
// and the losing captures.
int orderKey(const Move& move) {
    const int promotionKey = move.isPromotion ? PromotionStep * move.promotion + PromotionBase : 0;
    int captureKey = 0;
    // An undefended victim is won outright; a defended one costs the attacker.
    if (move.isCapture) captureKey = move.orderMark == 1 ? move.capturedPiece : move.capturedPiece - move.piece;
    int key = promotionKey + captureKey;
    if (move.givesCheck && (!move.isCapture || key < 0)) key = 1;
    return key;
}

// With eight squares to a rank counted from White's side, 48 to 63 are the last two ranks for
// White and 0 to 15 for Black.
bool isAdvance(const Move& move) {
    return move.piece == Pawn && (move.colour == White ? move.to >= 48 : move.to <= 15);
}

namespace {

// Castling first, then the minor pieces; pawns last.
int pieceKey(const Move& move) {
    if (move.piece == Pawn) return -1;
    return 5 - move.piece + (move.castling != NoCastling ? CastlingBonus : 0);
}

// Each draw advances the caller's generator, so comparing the same two moves again can give the
// opposite answer.
int randomOrder(std::uint32_t& randomState) { return nextRandom(randomState) % 2 == 1 ? -1 : 1; }

}  // namespace

int compareMoves(Move& a, Move& b) { return compareMoves(a, b, historyScores, processRandomState()); }

int compareMoves(Move& a, Move& b, const HistoryTable& history, std::uint32_t& randomState) {
    const int keyA = orderKey(a), keyB = orderKey(b);
    if (keyA != keyB) return keyA > keyB ? -1 : 1;
    if (keyA > 0) {
        if (a.isPromotion != b.isPromotion) return a.isPromotion ? -1 : 1;
        return randomOrder(randomState);
    }
    // Both captures lose material. orderKey looks only for a mark of 1, so writing -1 leaves the
    // negative keys as they were for later comparisons.
    if (keyA < 0) {
        a.orderMark = b.orderMark = -1;
        return randomOrder(randomState);
    }
    // Both keys are 0 from here on, so an even trade, where victim and attacker have the same
    // number, goes before a quiet move.
    if (a.isCapture != b.isCapture) return a.isCapture ? -1 : 1;
    const bool advanceA = isAdvance(a), advanceB = isAdvance(b);
    if (advanceA != advanceB) return advanceA ? -1 : 1;
    const int historyA = history[a.colour][a.from][a.to], historyB = history[b.colour][b.from][b.to];
    if (historyA != historyB) return historyA > historyB ? -1 : 1;
    a.orderMark = b.orderMark = -1;
    const int pieceA = pieceKey(a), pieceB = pieceKey(b);
    if (pieceA != pieceB) return pieceA > pieceB ? -1 : 1;
    return randomOrder(randomState);
}

void sortMoves(MoveList& list) { sortMoves(list, historyScores, processRandomState()); }

void sortMoves(MoveList& list, const HistoryTable& history, std::uint32_t& randomState) {
    // Insertion sort: each step compares neighbours only, so no answer can lead it out of the list.
    for (int i = 1; i < list.count; ++i) {
        // The list's own moves are passed, not copies, because compareMoves may write their marks;
        // the swap then carries the marks along.
        for (int j = i; j > 0 && compareMoves(list.moves[j - 1], list.moves[j], history, randomState) > 0; --j) {
            std::swap(list.moves[j - 1], list.moves[j]);
        }
    }
}

namespace {

// Brings the move at index to the front; the moves before it each move back one place.
void bringToFront(MoveList& list, int index, const Move& front) {
    for (int i = index; i > 0; --i) list.moves[i] = list.moves[i - 1];
    list.moves[0] = front;
}

}  // namespace

void Search::orderMoves(MoveList& list, int ply, std::uint64_t key) {
    // The sort has to come first: the move brought to the front below would otherwise be sorted
    // back among the rest.
    sortMoves(list, *history, *randomState);
    followPV = true;
    // The first iteration has no earlier variation to follow, and it does without the table's move
    // as well.
    if (iterationDepth <= 1) return;

    // Still on the previous variation while the root row built so far agrees with it.
    // Beyond the table's rows there is no variation to follow.
    if (ply >= MaxPly) followPV = false;
    for (int i = 0; followPV && i < ply; ++i) {
        const Move& current = pv[0][i];
        const Move& previous = previousPV[i];
        // Two empty moves have the same squares, so a move from 0 to 0 is tested separately and
        // ends the variation.
        if (!sameSquares(current, previous) || (current.from == 0 && current.to == 0)) {
            followPV = false;
        }
    }

    if (followPV) {
        const Move& wanted = previousPV[ply];
        for (int i = 0; i < list.count; ++i) {
            if (sameSquares(list.moves[i], wanted)) {
                // bringToFront takes a reference and overwrites this very place in its first step,
                // so the move must be copied beforehand.
                const Move found = list.moves[i];
                bringToFront(list, i, found);
                break;
            }
        }
        // On the previous variation the table is not asked, even if the wanted move was not in the
        // list.
        return;
    }

    const HashEntry* entry = table->probe(key);
    if (entry == nullptr || entry->move().isEmpty()) return;
    const Move stored = entry->move();
    for (int i = 0; i < list.count; ++i) {
        const Move& move = list.moves[i];
        // The colour too: the slot's move may belong to another position with the same index.
        if (sameMove(move, stored) && move.colour == stored.colour) {
            bringToFront(list, i, stored);
            break;
        }
    }
}

namespace {


// The correction shrinks the step as the score nears the bound. From 0 the full bonus counts, from
// half the bound about half of it, and at the bound nothing; a bonus of the opposite sign counts
// double there. Scores stay within the bound as long as no bonus exceeds it.
void updateHistory(int& score, int bonus) { score += bonus - score * std::abs(bonus) / HistoryBound; }

int historyBonus(int depth) { return std::min(depth * depth, HistoryBonusLimit); }

}  // namespace

int Search::quietOrderScore(const Move& move) const { return quietHistory[move.colour][move.from][move.to]; }

// A capturing promotion counts both the victim and the new piece. The victim's number is used as
// an index only for a capture, so a quiet promotion gets no learnt part.
int Search::captureOrderScore(const Move& move) const {
    const int victim = move.isCapture ? ExchangeValue[move.capturedPiece] : 0;
    const int promotion = move.isPromotion ? ExchangeValue[move.promotion] : 0;
    const int learnt = move.isCapture ? captureHistory[move.piece][move.to][move.capturedPiece] / CaptureHistoryDivisor : 0;
    return (victim + promotion) * VictimWeight - move.piece * AttackerWeight + learnt;
}

// The moves in tried lose what the cutting move gains, so it must not be among them or its gain
// would be taken back. The board must stand at the node itself, as the last history entry is taken
// for the move that led here.
void Search::rewardQuietMove(const Board& board, const Move& move, int depth, const Move* tried, int triedCount) {
    const int bonus = historyBonus(depth);
    updateHistory(quietHistory[move.colour][move.from][move.to], bonus);
    for (int i = 0; i < triedCount; ++i) updateHistory(quietHistory[tried[i].colour][tried[i].from][tried[i].to], -bonus);
    // Without the sameMove test a killer that cuts twice would fill both slots and push out the
    // other one.
    if (ply < MaxPly && !sameMove(move, killers[ply][0])) {
        killers[ply][1] = killers[ply][0];
        killers[ply][0] = move;
    }
    if (board.historyCount > 0) {
        // The reply is filed under the squares of the move it answers, the same index by which
        // MovePicker::next looks it up.
        const Move& last = board.history[board.historyCount - 1].move;
        if (!last.isEmpty()) counterMoves[last.colour][last.from][last.to] = move;
    }
}

void Search::rewardCaptures(const Move& move, int depth, const Move* tried, int triedCount) {
    const int bonus = historyBonus(depth);
    // A cutting move that is no capture earns nothing here, yet the captures tried before it still
    // lose their share.
    if (move.isCapture) updateHistory(captureHistory[move.piece][move.to][move.capturedPiece], bonus);
    for (int i = 0; i < triedCount; ++i) updateHistory(captureHistory[tried[i].piece][tried[i].to][tried[i].capturedPiece], -bonus);
}

}  // namespace qev
