#pragma once
// A search thread's accumulators, one a ply of the board's history, brought up to date only
// when a position is evaluated. The move generator plays every candidate on the board to test
// its legality, so keeping accumulators in step inside make and unmake would pay for moves no
// one evaluates, and would cost the designed profile, which never evaluates a network.
//
// Each slot is tagged with the key of the position it was computed for. To evaluate at ply h,
// the nearest slot j <= h whose tag is still the key of ply j (the history's record of it, or
// the board's key at h) is brought forward by the moves the history holds between j and h,
// each slot on the way tagged in turn. Past a few plies, or with none valid, a refresh from the
// pieces is cheaper. In Debug and sanitizer builds every evaluated accumulator is compared with
// a fresh computation.

#include <cstdint>
#include <memory>

#include "eval/Network.h"

namespace qev {

class Board;

class AccumulatorStack {
public:
    explicit AccumulatorStack(std::shared_ptr<const Network> network);
    virtual ~AccumulatorStack() = default;
    AccumulatorStack(const AccumulatorStack&) = delete;
    AccumulatorStack& operator=(const AccumulatorStack&) = delete;

    // The network's score of the position on the board for the side to move, unclamped.
    std::int64_t evaluate(const Board& board);
    // The accumulator of the position on the board, brought up to date.
    const Accumulator& current(const Board& board);
    // Computes the board's ply from its pieces, whatever the slot held.
    void refresh(const Board& board);

    const Network& network() const { return *net; }

    // What the calls did since construction: slots computed from the pieces, slots brought
    // forward by a move (a null move's copy included), and evaluations that found their slot
    // up to date.
    std::int64_t refreshes = 0;
    std::int64_t updates = 0;
    std::int64_t reuses = 0;

private:
    // Bring a slot forward at most this many plies, a quarter of the pieces: an update reads about
    // four rows a side (the slot before and the changed pieces), a refresh one a piece.
    static int reach(const Board& board);
    void verify(const Board& board, const Accumulator& accumulator) const;

    std::shared_ptr<const Network> net;
    std::unique_ptr<Accumulator[]> slots;
    // A slot is valid for its ply while it is computed and its tag is that ply's key.
    std::unique_ptr<std::uint64_t[]> tags;
    std::unique_ptr<bool[]> computed;
};

}  // namespace qev
