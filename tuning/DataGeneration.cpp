#include "tuning/DataGeneration.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <bit>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "board/Board.h"
#include "frontend/Engine.h"
#include "search/Driver.h"
#include "search/Search.h"
#include "search/TimeControl.h"

namespace qev {

namespace {

// Every game's board takes these keys, drawn from a stream of their own: the table is indexed
// by the keys, so a game searches alike on any thread, in any run, whatever else drew numbers.
void setFixedKeys(Board& board) {
    std::mt19937_64 stream(0x51ed270b2d5ULL);
    for (auto& piece : board.pieceKeys)
        for (auto& colour : piece)
            for (std::uint64_t& key : colour) key = stream();
    for (std::uint64_t& key : board.enPassantKeys) key = stream();
    for (auto& rights : board.castlingKeys)
        for (std::uint64_t& key : rights) key = stream();
    board.whiteToMoveKey = stream();
    board.refresh();
}

constexpr int DataGameHashMegabytes = 8;

// An engine of the strong profile, its board at the start with the fixed keys.
class GameEngine {
public:
    explicit GameEngine(const std::string& network) : engine(std::make_unique<Engine>()), start(std::make_unique<Board>()) {
        engine->setSearchProfile(SearchProfile::Strong);
        // Checked by the caller: the run's network loads.
        std::string error;
        if (!network.empty()) engine->loadNetwork(network, error);
        // A search of a few thousand nodes fills a small table; a small one stays in the caches.
        engine->resizeHash(DataGameHashMegabytes);
        setFixedKeys(*start);
    }

    // The start position, the table empty and nothing learnt: as a fresh process.
    void newGame() {
        engine->board->copyPosition(*start);
        engine->search->hashTable->clear();
        engine->search->clearLearnt();
    }

    std::unique_ptr<Engine> engine;

private:
    std::unique_ptr<Board> start;
};

// Neither side can mate: kings alone, or a king and one minor piece against a bare king.
bool noMatingMaterial(const Board& board) {
    for (int colour : {White, Black}) {
        if (board.pieceMask[colour][Pawn] | board.pieceMask[colour][Rook] | board.pieceMask[colour][Queen]) return false;
    }
    const int minors = std::popcount(board.pieceMask[White][Knight] | board.pieceMask[White][Bishop] |
                                     board.pieceMask[Black][Knight] | board.pieceMask[Black][Bishop]);
    return minors <= 1;
}

// A game that abandon ends before its end is cut short: its result is no result.
GeneratedGame playGame(GameEngine& player, const DataGenerationOptions& options, std::uint32_t number,
                       const std::vector<std::string>& startMoves, const std::function<bool()>& abandon = nullptr) {
    player.newGame();
    Engine& engine = *player.engine;
    Board& board = *engine.board;
    GeneratedGame game;
    game.number = number;
    for (const std::string& text : startMoves) {
        const Move move = parseMove(board, text);
        if (move.isEmpty()) break;  // the openings were checked when read; a start cannot fail
        board.makeMove(move);
    }
    SearchLimits limits;
    limits.timeLimit = InfiniteTimeLimit;
    limits.depthLimit = InfiniteDepthLimit;
    limits.nodeLimit = options.nodes;
    int winStreak = 0, lossStreak = 0, drawStreak = 0;
    int result = 1;
    engine.search->stopRequested = abandon;
    for (;;) {
        if (abandon && abandon()) break;
        const int side = board.sideToMove;
        const int noMove = mateOrStalemate(board);
        if (noMove != inProgress) {
            result = noMove == stalemate ? 1 : side == White ? 0 : 2;
            break;
        }
        if (drawnByRepetition(board) || board.halfmoveClock() >= 100 || noMatingMaterial(board) ||
            board.historyCount >= DataGameMaxPlies) {
            result = 1;
            break;
        }
        const SearchOutcome outcome = iterativeDeepening(*engine.search, board, limits, IterationReporter());
        const Move move = outcome.move;
        const int score = move.orderMark;
        const int whiteScore = side == White ? score : -score;
        const bool inCheck = board.isAttacked(board.kingSquare[side], side);
        // Quiet positions only, whose score the evaluation can learn: no capture or promotion
        // to come that the static view cannot see, and no mate, which is no evaluation.
        if (!inCheck && !move.isCapture && !move.isPromotion && std::abs(score) < MateBand)
            game.positions.push_back(trainingPosition(board, whiteScore, 1, number));
        winStreak = whiteScore >= WinAdjudicationScore ? winStreak + 1 : 0;
        lossStreak = whiteScore <= -WinAdjudicationScore ? lossStreak + 1 : 0;
        drawStreak = board.historyCount >= DrawAdjudicationFromPly && std::abs(whiteScore) <= DrawAdjudicationScore
                         ? drawStreak + 1
                         : 0;
        if (winStreak >= WinAdjudicationPlies || lossStreak >= WinAdjudicationPlies) {
            result = winStreak > 0 ? 2 : 0;
            break;
        }
        if (drawStreak >= DrawAdjudicationPlies) {
            result = 1;
            break;
        }
        board.makeMove(move);
    }
    game.plies = board.historyCount;
    game.result = result;
    for (TrainingPosition& position : game.positions) position.result = result;
    if (!game.positions.empty()) game.positions.back().lastOfGame = true;
    return game;
}

std::vector<std::string> startOf(const DataGenerationOptions& options, std::uint32_t number) {
    return pairStartMoves(options.starts, static_cast<int>(number % 1000000000u) + 1, options.seed);
}

}  // namespace

bool dataNetworkLoads(const DataGenerationOptions& options, std::string& error) {
    if (options.network.empty()) return true;
    Engine probe;
    return probe.loadNetwork(options.network, error);
}

GeneratedGame playDataGame(const DataGenerationOptions& options, std::uint32_t number) {
    GameEngine engine(options.network);
    return playGame(engine, options, number, startOf(options, number));
}

bool generateData(const std::string& path, const DataGenerationOptions& options, const std::function<bool()>& stop,
                  const std::function<void(const DataGenerationProgress&)>& progress, std::string& error) {
    // Where the file stands: a run goes on after the last game it holds.
    std::uint64_t records = 0, torn = 0;
    std::uint32_t next = options.firstGame;
    if (std::FILE* existing = std::fopen(path.c_str(), "rb")) {
        std::fclose(existing);
        if (!trainingFileSize(path, records, torn, error)) return false;
        std::uint32_t last = 0;
        if (records > 0 || torn > 0) {
            if (!lastTrainingGame(path, last, error)) return false;
            next = std::max(next, last + 1);
        }
    }
    const std::uint64_t end = options.games > 0 ? static_cast<std::uint64_t>(options.firstGame) + options.games
                                                : std::uint64_t{1} << 32;
    DataGenerationProgress done{records, 0};
    const auto finished = [&] {
        return (options.positions > 0 && done.positions >= options.positions) || next >= end;
    };
    if (finished()) return true;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path.c_str(), "ab"), &std::fclose);
    if (!out) {
        error = path + ": " + std::strerror(errno);
        return false;
    }

    // The engines are made here, before any thread: a new board draws from the process-wide
    // generator, which the threads must not share.
    const int jobs = std::max(options.jobs, 1);
    std::vector<std::unique_ptr<GameEngine>> engines;
    if (!dataNetworkLoads(options, error)) return false;
    for (int j = 0; j < jobs; ++j) engines.push_back(std::make_unique<GameEngine>(options.network));

    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::uint32_t, GeneratedGame> ready;  // played, waiting for the games before them
    std::uint64_t handedOut = next;
    std::atomic<bool> halt = false;
    const std::function<bool()> abandon = [&] { return halt.load(std::memory_order_relaxed); };
    const auto worker = [&](GameEngine& engine) {
        for (;;) {
            std::uint32_t number;
            std::vector<std::string> start;
            {
                std::lock_guard lock(mutex);
                if (halt || handedOut >= end) return;
                number = static_cast<std::uint32_t>(handedOut++);
                // Under the lock: the start is played out on a board of its own.
                start = startOf(options, number);
            }
            GeneratedGame game = playGame(engine, options, number, start, abandon);
            std::lock_guard lock(mutex);
            ready.emplace(number, std::move(game));
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (auto& engine : engines) threads.emplace_back(worker, std::ref(*engine));

    bool written = true;
    {
        std::unique_lock lock(mutex);
        while (!finished() && !(stop && stop())) {
            changed.wait_for(lock, std::chrono::milliseconds(200));
            for (auto found = ready.find(next); found != ready.end() && !finished(); found = ready.find(next)) {
                const GeneratedGame& game = found->second;
                // One write a game: a run killed between two loses no more than the games unwritten.
                std::string bytes;
                for (const TrainingPosition& position : game.positions) {
                    const TrainingRecord record = packRecord(position);
                    bytes.append(reinterpret_cast<const char*>(record.data()), record.size());
                }
                if (std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size() || std::fflush(out.get()) != 0) {
                    error = path + ": cannot be written: " + std::strerror(errno);
                    written = false;
                    break;
                }
                done.positions += game.positions.size();
                ++done.games;
                ++next;
                ready.erase(found);
                if (progress) progress(done);
            }
            if (!written) break;
        }
        halt = true;
    }
    for (std::thread& thread : threads) thread.join();
    return written;
}

}  // namespace qev
