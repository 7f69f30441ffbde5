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
Move legalResult(Board& board, const MoveList& rootMoves, const Move& found) {
    const int side = board.sideToMove;
    if (rootMoves.count == 0) {
        // The empty move of the side to move, scored so that the game is classified as mate or stalemate.
        Move none;
        none.colour = static_cast<std::int8_t>(side);
        none.orderMark = static_cast<std::int16_t>(board.isAttacked(board.kingSquare[side], side) ? -MateScore : 0);
        return none;
    }
    for (int i = 0; i < rootMoves.count; ++i) {
        const Move& move = rootMoves.moves[i];
        if (move.from == found.from && move.to == found.to && move.isPromotion == found.isPromotion &&
            move.promotion == found.promotion && move.colour == found.colour) {
            return found;
        }
    }
    Move fallback = rootMoves.moves[0];
    fallback.orderMark = found.orderMark;
    return fallback;
}

void printThinkingLine(const Search& search, int depth, int score, std::int64_t start) {
    const long long centiseconds = (nowMilliseconds() - start) / 10;
    std::printf("%d %d %lld %lld", depth, score, centiseconds, static_cast<long long>(search.nodes));
    for (int k = 0; k < search.previousPVLength; ++k) std::printf(" %s", moveToText(search.previousPV[k]).c_str());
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

int classify(const Board& board, const Move& move) {
    const int score = move.orderMark;
    const int colour = move.colour;
    if (score == -MateScore) return colour == White ? blackMates : whiteMates;
    if (score == MateScore) return colour == Black ? blackMates : whiteMates;
    // A forced mate seen against the side to move is the only reason to resign.
    if (score < -(MateBand - 1)) return colour == White ? whiteResigns : blackResigns;
    if (move.isEmpty() && score == 0) return stalemate;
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
        resultMove = legalResult(*board, *rootMoves, searcher.previousPV[0]);
        maxPly = searcher.maxPly;
        const int score = resultMove.orderMark;
        if (post) printThinkingLine(searcher, depth, score, start);
        if (searcher.aborted) return resultMove;
        if (score < -MateBand || score > MateBand) break;
        if (window.update(depth, score)) ++depth;
    }
    result = classify(*board, resultMove);
    return resultMove;
}

}  // namespace qev
