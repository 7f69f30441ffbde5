/*
 * Runs a second search of the main thread's root on a thread and board of its own. start waits for
 * any earlier run, prepares the search on the calling thread and only then launches run, which
 * deepens until the depth limit, the stop flag or a mate. Findings leave through the shared table,
 * node counts through an atomic.
 */
#include "search/HelperThread.h"

#include <algorithm>

namespace qev {

HelperThread::HelperThread(const Evaluation& evaluation, HashTable& table, int number)
    : number(number), randomState(0x9E3779B9u * static_cast<std::uint32_t>(number)),
      search(evaluation.parameters, evaluation.tapered, table) {
    search.history = &history;
    search.randomState = &randomState;
    search.nodeCounter = &publishedNodes;
}

// A joinable std::thread must not be destroyed, so this waits; it does not set the stop flag
// itself.
HelperThread::~HelperThread() { join(); }

void HelperThread::start(const Board& root, HashTable& table, int depthLimit, const std::atomic<bool>& stop) {
    join();
    // The main thread copies the root before it searches, so the helper never reads its board.
    if (board) board->copyPosition(root);
    else board = std::make_unique<Board>(root);
    search.table = &table;
    search.stopFlag = &stop;
    search.prepareSearch();
    nodesAtStart = search.totalNodes;
    // Published before the launch, so nodesSinceStart reads 0 until the first clock check.
    publishedNodes.store(nodesAtStart, std::memory_order_relaxed);
    thread = std::thread([this, depthLimit] { run(depthLimit); });
}

void HelperThread::join() {
    if (thread.joinable()) thread.join();
}

std::int64_t HelperThread::nodesSinceStart() const {
    // totalNodes is a plain integer the helper writes, so it is read only once the thread is
    // joined.
    if (!thread.joinable()) return search.totalNodes - nodesAtStart;
    return publishedNodes.load(std::memory_order_relaxed) - nodesAtStart;
}

void HelperThread::run(int depthLimit) {
    // Every other helper starts one iteration deeper, so the threads spread over two depths.
    int depth = 1 + number % 2;
    depthLimit = std::min(depthLimit, LastSearchedPly);
    AspirationWindow window;
    while (depth <= depthLimit && !search.stopFlag->load(std::memory_order_relaxed)) {
        search.searchIteration(*board, depth, window.searchAlpha(), window.searchBeta(), NoDeadline);
        if (search.aborted) break;
        // searchIteration leaves the root score in the first move's orderMark.
        const int score = search.previousPV[0].orderMark;
        if (score < -MateBand || score > MateBand) break;
        if (window.update(depth, score)) ++depth;
    }
}

}  // namespace qev
