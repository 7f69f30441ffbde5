/*
 * Gives the network's score of a position by keeping one accumulator a ply and doing little work
 * to bring the board's own ply up to date. evaluate asks current for the accumulator, which
 * returns a matching slot as it is, replays a few moves from an earlier one, or falls back on
 * refresh. Slots, tags and flags change without a lock, so threads must not share a stack.
 */
#include "eval/AccumulatorStack.h"

#include <algorithm>
#include <cassert>

#include "board/Board.h"
#include "eval/SquareSets.h"

namespace qev {

namespace {

// Every ply a history holds, and the one past its last record.
constexpr int Slots = HistoryCapacity + 1;

}  // namespace

AccumulatorStack::AccumulatorStack(std::shared_ptr<const Network> network)
    : net(std::move(network)),
      // Not cleared: a slot is read only once it is computed, so its pages are touched only then.
      slots(std::make_unique_for_overwrite<Accumulator[]>(Slots)),
      tags(std::make_unique<std::uint64_t[]>(Slots)),
      computed(std::make_unique<bool[]>(Slots)) {
    assert(net != nullptr);
}

QEV_COUNTS_SQUARES int AccumulatorStack::reach(const Board& board) {
    // With 32 pieces this gives 8 plies; with 3 or fewer the division gives 0, and the floor of 1
    // still allows one update.
    return std::max(1, squares::squareCount(board.occupied()) / 4);
}

QEV_COUNTS_SQUARES std::int64_t AccumulatorStack::evaluate(const Board& board) {
    return net->evaluate(current(board), board.sideToMove, squares::squareCount(board.occupied()));
}

const Accumulator& AccumulatorStack::current(const Board& board) {
    const int ply = board.historyCount;
    assert(ply >= 0 && ply < Slots);
    const std::uint64_t key = board.positionKey();
    if (computed[ply] && tags[ply] == key) {
        ++reuses;
        verify(board, slots[ply]);
        return slots[ply];
    }
    const int lowest = std::max(0, ply - reach(board));
    int from = ply - 1;
    while (from >= lowest && !(computed[from] && tags[from] == board.history[from].key)) --from;
    // At ply 0 there is no earlier slot: from is -1 and the slot is computed from the pieces.
    if (from < lowest) {
        refresh(board);
        return slots[ply];
    }
    for (int at = from; at < ply; ++at) {
        const HistoryEntry& entry = board.history[at];
        if (entry.isNullMove) slots[at + 1] = slots[at];
        else net->update(slots[at], entry.move, slots[at + 1]);
        // The history records positions already left, so the last slot takes the board's own key.
        // The new tag also replaces one left by another move tried at this ply.
        tags[at + 1] = at + 1 < ply ? board.history[at + 1].key : key;
        computed[at + 1] = true;
        ++updates;
    }
    verify(board, slots[ply]);
    return slots[ply];
}

void AccumulatorStack::refresh(const Board& board) {
    const int ply = board.historyCount;
    assert(ply >= 0 && ply < Slots);
    net->refresh(board, slots[ply]);
    tags[ply] = board.positionKey();
    computed[ply] = true;
    ++refreshes;
}

void AccumulatorStack::verify([[maybe_unused]] const Board& board, [[maybe_unused]] const Accumulator& accumulator) const {
#ifndef NDEBUG
    const auto fresh = std::make_unique_for_overwrite<Accumulator>();
    net->refresh(board, *fresh);
    assert(*fresh == accumulator && "an accumulator brought forward differs from its fresh computation");
#endif
}

}  // namespace qev
