#pragma once
// One helper of the parallel search: a thread of its own that searches the root position of
// the main thread's search into the shared transposition table, with its own board, move
// lists, history scores and generator. Only the main thread's result is played; a helper
// gives it the table entries of the lines it searched first.

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "board/Board.h"
#include "search/MoveOrdering.h"
#include "search/Search.h"

namespace qev {

class HelperThread {
public:
    // The number (1, 2, ...) picks the helper's generator stream and its first depth.
    HelperThread(const Evaluation& evaluation, HashTable& table, int number);
    virtual ~HelperThread();
    HelperThread(const HelperThread&) = delete;
    HelperThread& operator=(const HelperThread&) = delete;

    // Copies the root position now and searches it on the thread into the table, iteration by
    // iteration up to depthLimit, until stop is set (or a mate is found).
    void start(const Board& root, HashTable& table, int depthLimit, const std::atomic<bool>& stop);
    // Waits for the thread, which the stop flag has ended or is ending.
    void join();
    // Started and not yet joined.
    bool running() const { return thread.joinable(); }
    // Moves made since start: while it runs, as of its last clock check; exact after join.
    std::int64_t nodesSinceStart() const;

    const int number;
    HistoryTable history = {};
    std::uint32_t randomState;
    std::unique_ptr<Board> board;
    Search search;

private:
    void run(int depthLimit);

    std::atomic<std::int64_t> publishedNodes{0};
    std::int64_t nodesAtStart = 0;
    std::thread thread;
};

}  // namespace qev
