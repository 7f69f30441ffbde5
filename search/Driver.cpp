#include "search/Driver.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "board/Board.h"
#include "search/HelperThread.h"
#include "search/TimeControl.h"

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

// The variation of one of several lines as far as it plays from the root.
int playableLine(Board& board, const Move* variation, int length, Move (&line)[MaxPly]) {
    int played = 0;
    for (; played < length; ++played) {
        const Move next = findLegalMove(board, variation[played]);
        if (next.isEmpty()) break;
        line[played] = next;
        board.makeMove(next);
    }
    for (int made = played; made > 0; --made) board.unmakeMove();
    return played;
}

// What the last completed call of one of several lines left.
struct SavedLine {
    Move variation[MaxPly];
    int length = 0;
    int score = 0;
    ScoreBound bound = ScoreBound::Exact;
};

// A score on or past an edge of the window its call searched is only a bound: the root
// returns alpha when it fails low and the cutting score when it fails high. An edge at the
// mate score bounds nothing, as no score lies past it.
ScoreBound boundOf(int score, int alpha, int beta) {
    if (alpha > -MateScore && score <= alpha) return ScoreBound::Upper;
    if (beta < MateScore && score >= beta) return ScoreBound::Lower;
    return ScoreBound::Exact;
}

// A mate score ends the iterations; with a mate limit only a mate that near for the side to move does.
// The strong profile's mates count their plies exactly, and a deeper iteration may still find
// a shorter one until the mate lies within the depth searched.
bool endsIterations(int score, int mateLimit, bool exactMates, int depth) {
    if (exactMates && (score < -MateBand || score > MateBand) && MateScore - std::abs(score) > depth) return false;
    if (mateLimit == 0) return score < -MateBand || score > MateBand;
    const int moves = mateInMoves(score);
    return moves > 0 && moves <= mateLimit;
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

int mateInMoves(int score) {
    if (score >= -MateBand && score <= MateBand) return 0;
    const int moves = std::max(1, (MateScore - std::abs(score) + 1) / 2);
    return score > 0 ? moves : -moves;
}

SearchOutcome iterativeDeepening(Search& search, Board& board, int timeLimit, int depthLimit,
                                 const IterationReporter& report) {
    SearchLimits limits;
    limits.timeLimit = timeLimit;
    limits.depthLimit = depthLimit;
    return iterativeDeepening(search, board, limits, report);
}

SearchOutcome iterativeDeepening(Search& search, Board& board, const SearchLimits& limits,
                                 const IterationReporter& report) {
    const std::int64_t start = nowMilliseconds();
    search.prepareSearch();
    const auto rootMoves = board.generateMoves();
    // The moves the search may play: every legal one, or those the caller chose.
    const bool chosen = limits.searchMoves != nullptr && limits.searchMoves->count > 0;
    const MoveList& allowed = chosen ? *limits.searchMoves : *rootMoves;
    const int lines = std::clamp(limits.multiPV, 1, std::max(allowed.count, 1));
    // Sized once for the search: each line keeps its variation and its own window.
    const auto saved = std::make_unique<SavedLine[]>(lines > 1 ? lines : 0);
    const auto windows = std::make_unique<AspirationWindow[]>(lines);
    // The filter and the node limit are this search's only.
    struct ClearRootLimits {
        Search& search;
        ~ClearRootLimits() {
            search.rootFiltered = false;
            search.nodeLimit = 0;
        }
    } clearRootLimits{search};

    SearchOutcome outcome;
    outcome.hasLegalMove = rootMoves->count > 0;
    std::int64_t nodes = 0;
    if (search.hashTable) search.table = search.hashTable.get();
    if (search.profile() == SearchProfile::Strong) search.table->newSearch();
    const std::int64_t mainNodesAtStart = search.totalNodes;
    // A position without a move needs no helpers; otherwise they start on the root as it is now.
    std::unique_ptr<HelperRun> helpers;
    if (outcome.hasLegalMove && !search.helpers.empty())
        helpers = std::make_unique<HelperRun>(search, board, std::max(limits.depthLimit, 1));
    int depth = 1;
    int line = 0;
    bool firstCall = true;
    bool lastDepth = false;  // a mate in the best line ends the iterations once the others have this depth
    ScoreBound bound = ScoreBound::Exact;  // of the last completed call with one line
    TimeAim aim;
    while (true) {
        if (depth > std::max(limits.depthLimit, 1)) {
            --depth;
            break;
        }
        if (line == 0 && !aim.startDepth(depth, nowMilliseconds() - start, limits.timeLimit, limits.softTimeLimit)) {
            --depth;
            break;
        }
        search.rootFiltered = chosen || lines > 1;
        if (search.rootFiltered) {
            // Each line leaves out the best moves of the lines before it at this depth.
            search.rootMoves.count = 0;
            for (int i = 0; i < allowed.count; ++i) {
                bool taken = false;
                for (int j = 0; j < line; ++j) taken = taken || sameMove(allowed.moves[i], saved[j].variation[0]);
                if (!taken) search.rootMoves.moves[search.rootMoves.count++] = allowed.moves[i];
            }
        }
        if (lines > 1 && saved[line].length > 0) {
            // Each line follows its own variation of the depth before.
            std::copy(saved[line].variation, saved[line].variation + MaxPly, search.previousPV);
            search.previousPVLength = saved[line].length;
        }
        search.nodeLimit = limits.nodeLimit > 0 ? std::max<std::int64_t>(limits.nodeLimit - nodes, 1) : 0;
        AspirationWindow& window = windows[line];
        const int alpha = window.searchAlpha(), beta = window.searchBeta();
        search.searchIteration(board, depth, alpha, beta, firstCall ? NoDeadline : start + limits.timeLimit);
        firstCall = false;
        if (!search.aborted) bound = boundOf(search.previousPV[0].orderMark, alpha, beta);
        if (lines > 1 && !search.aborted) {
            std::copy(search.previousPV, search.previousPV + MaxPly, saved[line].variation);
            saved[line].length = search.previousPVLength;
            saved[line].score = search.previousPV[0].orderMark;
            saved[line].bound = bound;
        }
        outcome.move = legalResult(allowed, board.sideToMove, lines > 1 ? saved[0].variation[0] : search.previousPV[0]);
        outcome.maxPly = search.maxPly;
        const int score = lines > 1 ? saved[line].score : outcome.move.orderMark;
        if (report) {
            Move variation[MaxPly];
            IterationReport iteration;
            iteration.depth = depth;
            iteration.score = score;
            iteration.bound = lines > 1 ? saved[line].bound : bound;
            iteration.elapsed = nowMilliseconds() - start;
            iteration.nodes = search.nodes;
            iteration.allThreadsNodes = search.totalNodes - mainNodesAtStart + (helpers ? helpers->nodes() : 0);
            iteration.maxPly = search.maxPly;
            iteration.line = variation;
            if (lines > 1) {
                iteration.lineLength = playableLine(board, saved[line].variation, saved[line].length, variation);
                iteration.multiPV = line + 1;
            } else {
                iteration.lineLength = playableLine(board, search, outcome.move, variation);
            }
            report(iteration);
        }
        if (search.aborted) {
            outcome.aborted = true;
            break;
        }
        nodes += search.nodes;
        if (line == 0) aim.completed(depth, outcome.move, score, search.nodes, search.bestMoveNodes, nowMilliseconds() - start);
        bool lineDone;
        if (line == 0 && endsIterations(score, limits.mateLimit, search.profile() == SearchProfile::Strong, depth)) {
            if (lines == 1) break;
            lastDepth = lineDone = true;
        } else if (score < -MateBand || score > MateBand) {
            // A mate that does not end the iterations (another line's, or one beyond the mate
            // limit) is taken as it is: the quiescence search scores a mate ±10000, which no
            // window could ever hold, so the next depth searches the full window.
            window.alpha = -MateScore;
            window.beta = MateScore;
            lineDone = true;
        } else {
            lineDone = window.update(depth, score);
        }
        if (lineDone && ++line == lines) {
            line = 0;
            if (lastDepth) break;
            ++depth;
        }
        if (limits.nodeLimit > 0 && nodes >= limits.nodeLimit) {
            outcome.aborted = true;
            break;
        }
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
