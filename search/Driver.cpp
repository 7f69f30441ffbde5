#include "search/Driver.h"

#include <atomic>
#include <cstdio>

#include "board/Board.h"
#include "search/HelperThread.h"

namespace qev {

namespace {

// The move of the last root search, made safe to play: a stale or foreign move never leaves here.
Move legalResult(const MoveList& rootMoves, int side, const Move& found) {
    Move move;
    if (rootMoves.count == 0) {
        // The empty move of the side to move with the root's score (mated or 0).
        move.colour = static_cast<std::int8_t>(side);
        move.orderMark = found.orderMark;
        return move;
    }
    move = rootMoves.moves[0];
    for (int i = 0; i < rootMoves.count; ++i) {
        if (sameMove(rootMoves.moves[i], found)) {
            move = rootMoves.moves[i];
            break;
        }
    }
    move.orderMark = found.orderMark;
    return move;
}

// The variation as far as it can be played from the root: a table hit may copy stale
// rows, and a GUI shows the line as the expected play. It starts with the move returned.
int playableLine(Board& board, const Search& search, const Move& played, Move (&line)[MaxPly]) {
    if (played.isEmpty()) return 0;
    line[0] = played;
    int length = 1;
    if (sameMove(played, search.previousPV[0])) {
        board.makeMove(played);
        for (; length < search.previousPVLength; ++length) {
            const Move next = findLegalMove(board, search.previousPV[length]);
            if (next.isEmpty()) break;
            line[length] = next;
            board.makeMove(next);
        }
        for (int made = length; made > 0; --made) board.unmakeMove();
    }
    return length;
}

// The helpers of one search: started with it, and stopped and joined when it ends.
class HelperRun {
public:
    HelperRun(Search& search, const Board& root, int depthLimit) : search(search) {
        search.rootCutoffs = false;
        for (auto& helper : search.helpers) helper->start(root, *search.table, depthLimit, stop);
    }
    ~HelperRun() {
        stop.store(true, std::memory_order_relaxed);
        for (auto& helper : search.helpers) {
            helper->join();
            search.helperNodes += helper->nodesSinceStart();
        }
        search.rootCutoffs = true;
    }
    HelperRun(const HelperRun&) = delete;
    HelperRun& operator=(const HelperRun&) = delete;

    std::int64_t nodes() const {
        std::int64_t sum = 0;
        for (const auto& helper : search.helpers) sum += helper->nodesSinceStart();
        return sum;
    }

private:
    Search& search;
    std::atomic<bool> stop{false};
};

}  // namespace

SearchOutcome iterativeDeepening(Search& search, Board& board, int timeLimit, int depthLimit,
                                 const IterationReporter& report) {
    if (depthLimit < 1) depthLimit = 1;
    const std::int64_t start = nowMilliseconds();
    const std::int64_t deadline = start + timeLimit;
    const auto rootMoves = board.generateMoves();

    SearchOutcome outcome;
    outcome.hasLegalMove = rootMoves->count > 0;
    if (search.hashTable) search.table = search.hashTable.get();
    const std::int64_t mainNodesAtStart = search.totalNodes;
    // A position without a move needs no helpers; otherwise they start on the root as it is now.
    std::unique_ptr<HelperRun> helpers;
    if (outcome.hasLegalMove && !search.helpers.empty()) helpers = std::make_unique<HelperRun>(search, board, depthLimit);
    AspirationWindow window;
    int depth = 1;
    bool firstCall = true;
    while (true) {
        if (depth > depthLimit) {
            --depth;
            break;
        }
        search.searchIteration(board, depth, window.searchAlpha(), window.searchBeta(),
                               firstCall ? NoDeadline : deadline);
        firstCall = false;
        outcome.move = legalResult(*rootMoves, board.sideToMove, search.previousPV[0]);
        outcome.maxPly = search.maxPly;
        const int score = outcome.move.orderMark;
        if (report) {
            Move line[MaxPly];
            IterationReport iteration;
            iteration.depth = depth;
            iteration.score = score;
            iteration.elapsed = nowMilliseconds() - start;
            iteration.nodes = search.nodes;
            iteration.allThreadsNodes = search.totalNodes - mainNodesAtStart + (helpers ? helpers->nodes() : 0);
            iteration.maxPly = search.maxPly;
            iteration.line = line;
            iteration.lineLength = playableLine(board, search, outcome.move, line);
            report(iteration);
        }
        if (search.aborted) {
            outcome.aborted = true;
            break;
        }
        if (score < -MateBand || score > MateBand) break;
        if (window.update(depth, score)) ++depth;
    }
    outcome.depth = depth;
    return outcome;
}

void printThinkingLine(const IterationReport& report) {
    std::printf("%d %d %lld %lld", report.depth, report.score, static_cast<long long>(report.elapsed / 10),
                static_cast<long long>(report.nodes));
    for (int k = 0; k < report.lineLength; ++k) std::printf(" %s", moveToText(report.line[k]).c_str());
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace qev
