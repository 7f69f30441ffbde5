#include "frontend/Engine.h"

#include <cstdio>

#include "search/Search.h"

namespace qev {

Engine* currentEngine = nullptr;

Engine::Engine() : Engine(EvaluationParameters()) {}

Engine::Engine(const EvaluationParameters& weights)
    : search(std::make_unique<Search>(weights)), board(std::make_unique<Board>()) {}

Engine::~Engine() = default;

void Engine::newGame(bool clearHash) {
    result = inProgress;
    board->reset();
    if (clearHash) search->hashTable->clear();
}

const char* Engine::resultText(int result) {
    switch (result) {
        case drawByRepetition: return "1/2-1/2 {Draw by repetition}\n";
        case stalemate: return "1/2-1/2 {Stalemate}\n";
        case blackResigns: return "1-0 {Black resigns}\n";
        case whiteMates: return "1-0 {White mates}\n";
        case whiteResigns: return "0-1 {White resigns}\n";
        case blackMates: return "0-1 {Black mates}\n";
        case drawByFiftyMoveRule: return "1/2-1/2 {Draw by fifty move rule}\n";
        default: return "";
    }
}

namespace {

// The move of the last root search, made safe to play: a stale or foreign move never leaves here.
Move legalResult(const MoveList& rootMoves, int side, const Move& found) {
    Move move;
    if (rootMoves.count == 0) {
        // The empty move of the side to move with the root's score (mated or 0); the game
        // is classified from the board.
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

// The thinking line. The variation is printed only as far as it can be played from the
// root: a table hit may copy stale rows, and a GUI shows the line as the expected play.
// Its first move is always the move returned.
void printThinkingLine(Board& board, const Search& search, const Move& played, int depth, std::int64_t start) {
    const long long centiseconds = (nowMilliseconds() - start) / 10;
    std::printf("%d %d %lld %lld", depth, played.orderMark, centiseconds, static_cast<long long>(search.nodes));
    if (!played.isEmpty()) {
        std::printf(" %s", moveToText(played).c_str());
        if (sameMove(played, search.previousPV[0])) {
            board.makeMove(played);
            int made = 1;
            for (int k = 1; k < search.previousPVLength; ++k) {
                const Move next = findLegalMove(board, search.previousPV[k]);
                if (next.isEmpty()) break;
                std::printf(" %s", moveToText(next).c_str());
                board.makeMove(next);
                ++made;
            }
            for (; made > 0; --made) board.unmakeMove();
        }
    }
    std::printf("\n");
    std::fflush(stdout);
}

// How often the position before the last move has stood before a move, that one included.
int repetitions(const Board& board) {
    if (board.historyCount == 0) return 0;
    const std::uint64_t key = board.history[board.historyCount - 1].key;
    int count = 0;
    for (int i = 0; i < board.historyCount; ++i) count += board.history[i].key == key;
    return count;
}

// Mate or stalemate of a side to move that has no legal move.
int noMoveResult(Board& board) {
    const int side = board.sideToMove;
    if (!board.isAttacked(board.kingSquare[side], side)) return stalemate;
    return side == White ? blackMates : whiteMates;
}

// Only what stands on the board ends the game as mate or stalemate: a mate score found by
// the search is played out, and a mate it sees against the side to move is a resignation.
int classify(Board& board, const MoveList& rootMoves, const Move& move) {
    if (rootMoves.count == 0) return noMoveResult(board);
    if (move.orderMark < -(MateBand - 1)) return move.colour == White ? whiteResigns : blackResigns;
    return repetitions(board) >= 3 ? drawByRepetition : inProgress;
}

}  // namespace

Move Engine::think(int timeLimit, int depthLimit) {
    Search& searcher = *search;
    if (depthLimit < 1) depthLimit = 1;
    const std::int64_t start = nowMilliseconds();
    const std::int64_t deadline = start + timeLimit;
    const auto rootMoves = board->generateMoves();

    Move resultMove;
    AspirationWindow window;
    depth = 1;
    bool firstCall = true;
    while (true) {
        if (depth > depthLimit) {
            --depth;
            break;
        }
        // The first call always completes, so the move returned belongs to this position.
        searcher.searchIteration(*board, depth, window.searchAlpha(), window.searchBeta(),
                                 firstCall ? NoDeadline : deadline);
        firstCall = false;
        resultMove = legalResult(*rootMoves, board->sideToMove, searcher.previousPV[0]);
        maxPly = searcher.maxPly;
        const int score = resultMove.orderMark;
        if (post) printThinkingLine(*board, searcher, resultMove, depth, start);
        if (searcher.aborted) {
            // A position without a legal move is over whatever ended the search.
            if (rootMoves->count == 0) result = noMoveResult(*board);
            return resultMove;
        }
        if (score < -MateBand || score > MateBand) break;
        if (window.update(depth, score)) ++depth;
    }
    result = classify(*board, *rootMoves, resultMove);
    return resultMove;
}

int resultOnBoard(Board& board) {
    if (board.generateMoves()->count > 0) return inProgress;
    return noMoveResult(board);
}

}  // namespace qev
