#include "frontend/Engine.h"

#include <chrono>
#include <cstdio>
#include <new>

#include "eval/Network.h"
#include "eval/WeightsFile.h"
#include "search/Driver.h"
#include "search/Search.h"

namespace qev {

Engine* currentEngine = nullptr;

namespace {

std::uint64_t clockSeed() { return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()); }

}  // namespace

Engine::Engine()
    : levelRandom(clockSeed()),
      search(std::make_unique<Search>(EvaluationParameters(), builtInTaperedWeights())),
      board(std::make_unique<Board>()) {
    search->setNetwork(builtInNetwork());
}

Engine::Engine(const EvaluationParameters& weights)
    : levelRandom(clockSeed()), search(std::make_unique<Search>(weights)), board(std::make_unique<Board>()) {
    search->setNetwork(builtInNetwork());
}

Engine::~Engine() = default;

void Engine::newGame(bool clearHash) {
    result = inProgress;
    board->reset();
    if (clearHash) search->hashTable->clear();
    // What the strong search learnt of the last game would order and reduce this one's moves.
    search->clearLearnt();
}

bool Engine::takeBack() {
    if (board->historyCount == 0) return false;
    board->unmakeMove();
    result = inProgress;
    return true;
}

bool Engine::resizeHash(int megabytes) {
    try {
        search->hashTable->resize(megabytes);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool Engine::loadWeights(const std::string& path, std::string& error) {
    if (path.empty()) {
        setWeights(EvaluationParameters(), builtInTaperedWeights());
        return true;
    }
    std::string text;
    if (!readWeightsFileText(path, text, error)) return false;
    EvaluationParameters weights;
    TaperedWeights tapered = builtInTaperedWeights();
    const bool taperedFile = isTaperedWeightsText(text);
    const bool read = taperedFile ? readTaperedWeightsText(text, tapered, error) : readWeightsText(text, weights, error);
    if (!read) {
        error = "weights file \"" + path + "\", " + error;
        return false;
    }
    setWeights(weights, taperedFile ? tapered : TaperedWeights::untapered(weights));
    return true;
}

void Engine::setWeights(const EvaluationParameters& weights, const TaperedWeights& tapered) {
    // The evaluation keeps its own copy of the weights, so it is built anew.
    search->evaluation = std::make_unique<Evaluation>(weights, tapered);
    // Helper threads copy the weights when they are made, so they are made anew too.
    if (search->threads() > 1) search->setThreads(search->threads());
    // The table's scores are the old weights'.
    search->hashTable->clear();
}

bool Engine::loadNetwork(const std::string& choice, std::string& error) {
    std::shared_ptr<const Network> network;
    const bool builtIn = choice.empty() || choice == BuiltInNetworkWord;
    if (builtIn) {
        network = builtInNetwork();
    } else if (choice != NoNetworkWord) {
        network = qev::loadNetwork(choice, error);
        if (!network) {
            error = "network file " + error;
            return false;
        }
    }
    search->setNetwork(std::move(network));
    networkChoice = builtIn ? BuiltInNetworkWord : choice;
    // The table's scores are the old evaluation's.
    search->hashTable->clear();
    return true;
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

bool drawnByRepetition(const Board& board) {
    // Each entry holds the key of the position its move was made in.
    const std::uint64_t key = board.positionKey();
    int count = 1;
    for (int i = 0; i < board.historyCount; ++i) count += board.history[i].key == key;
    return count >= 3;
}

bool isResignation(int result) { return result == whiteResigns || result == blackResigns; }

namespace {

// Mate or stalemate of a side to move that has no legal move.
int noMoveResult(Board& board) {
    const int side = board.sideToMove;
    if (!board.isAttacked(board.kingSquare[side], side)) return stalemate;
    return side == White ? blackMates : whiteMates;
}

// Only what stands on the board ends the game as mate or stalemate: a mate score found by
// the search is played out, and a mate it sees against the side to move is a resignation.
int classify(const Board& board, const Move& move) {
    if (move.orderMark < -(MateBand - 1)) return move.colour == White ? whiteResigns : blackResigns;
    return drawnByRepetition(board) ? drawByRepetition : inProgress;
}

}  // namespace

Move Engine::think(const MoveLimits& limits) {
    const IterationReporter report = post ? IterationReporter(printThinkingLine) : IterationReporter();
    SearchLimits searchLimits;
    searchLimits.timeLimit = limits.timeLimit;
    searchLimits.depthLimit = limits.depthLimit;
    searchLimits.softTimeLimit = limits.softTimeLimit;
    const SearchOutcome outcome =
        limited ? levelSearch(*search, *board, searchLimits, strengthLevel(levelElo), levelRandom, report)
                : iterativeDeepening(*search, *board, searchLimits, report);
    depth = outcome.depth;
    maxPly = outcome.maxPly;
    // A position without a legal move is over whatever ended the search; otherwise a
    // search that ran out of time leaves the result as it was.
    if (!outcome.hasLegalMove) result = noMoveResult(*board);
    else if (!outcome.aborted) result = classify(*board, outcome.move);
    return outcome.move;
}

Move Engine::thinkAndPlay(const MoveLimits& limits, const std::function<bool()>& wanted) {
    if (drawnByRepetition(*board)) {
        result = drawByRepetition;
        return Move();
    }
    const Move move = think(limits);
    if (wanted && !wanted()) return move;
    if (result == inProgress) {
        board->makeMove(move);
        // A mate, a stalemate or a third repetition the move makes is announced right after it.
        result = resultOnBoard(*board);
    }
    return move;
}

int Engine::setThreads(int count) { return search->setThreads(count); }

void Engine::setSearchProfile(SearchProfile profile) {
    profileChosen = profile;
    if (!limited) search->setProfile(profile);
}

void Engine::setLimitStrength(bool limit) {
    limited = limit;
    search->setProfile(limited ? SearchProfile::Strong : profileChosen);
}

void Engine::setElo(int elo) { levelElo = strengthLevel(elo).elo; }

int mateOrStalemate(Board& board) {
    if (board.generateMoves()->count > 0) return inProgress;
    return noMoveResult(board);
}

int resultOnBoard(Board& board) {
    const int noMove = mateOrStalemate(board);
    if (noMove != inProgress) return noMove;
    return drawnByRepetition(board) ? drawByRepetition : inProgress;
}

}  // namespace qev
