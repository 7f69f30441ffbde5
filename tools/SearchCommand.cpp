// Search checks: one search with its thinking lines, and the fixed bench whose node total
// is the search's signature.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "board/Board.h"
#include "board/Random.h"
#include "frontend/Engine.h"
#include "search/Search.h"
#include "tools/Tool.h"
#include "tools/ToolArguments.h"

namespace qev {

namespace {

// Fixed so that keys and tie-breaks, and with them every node count, repeat on every run.
constexpr std::uint32_t SearchSeed = 20070521;
constexpr int MaxSearchDepth = 64;
// Long enough that only the depth limit ends a search.
constexpr int NoTimeLimit = INT_MAX;
constexpr int DefaultBenchDepth = 7;

constexpr const char* BenchPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bq1rk1/pppp1ppp/2n2n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 1",
    "r2q1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2Q1RK1 w - - 0 1",
    "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1",
    "2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "8/5pk1/6p1/8/4B3/6P1/5PK1/3b4 w - - 0 1",
    "6k1/5ppp/8/8/8/8/1P3PPP/6K1 w - - 0 1",
};

// A fresh game with the generator fixed after the reset, set to the FEN (the initial position when null).
bool startGame(Engine& engine, const char* fen) {
    engine.newGame(true);
    seedRandom(SearchSeed);
    return loadPosition(*engine.board, fen);
}

int runSearch(int argc, char** argv) {
    int depth = 0;
    int threads = 1;
    std::optional<std::string> fen;
    ToolArguments arguments("search", "Searches the position to DEPTH with a fixed seed: the thinking lines, then "
                            "\"bestmove MOVE score S\" (none for a side without a move).");
    arguments.operand("DEPTH", "the last iteration, 1 to 64", depth, 1, MaxSearchDepth);
    arguments.optionalOperand("FEN", "the position as a FEN, in quotes (default: the initial position)", fen);
    arguments.option("threads", "N", "the search's threads, 1 to the hardware threads (default 1)", threads, 1,
                     hardwareThreads());
    if (const auto status = arguments.parse(argc, argv)) return *status;
    seedRandom(SearchSeed);
    Engine engine;
    engine.setThreads(threads);
    if (!startGame(engine, fen ? fen->c_str() : nullptr)) return ToolUsageError;
    engine.post = true;
    const Move move = engine.think(NoTimeLimit, depth);
    // Mated or stalemated: no move, rather than the empty move's a1a1.
    std::printf("bestmove %s score %d\n", move.isEmpty() ? "none" : moveToText(move).c_str(), move.orderMark);
    return 0;
}

int runBench(int argc, char** argv) {
    int depth = DefaultBenchDepth;
    int threads = 1;
    ToolArguments arguments("bench", "Searches a fixed set of positions, one line each, then the node total (the same "
                            "on every run), the time and the speed.");
    arguments.optionalOperand("DEPTH", "the last iteration, 1 to 64 (default 7)", depth, 1, MaxSearchDepth);
    arguments.option("threads", "N", "the search's threads, 1 to the hardware threads (default 1); the total then "
                     "counts every thread's moves", threads, 1, hardwareThreads());
    if (const auto status = arguments.parse(argc, argv)) return *status;
    seedRandom(SearchSeed);
    Engine engine;
    engine.setThreads(threads);
    // Every thread's moves: with several threads the speed is that of them all.
    const auto allNodes = [&engine] { return engine.search->totalNodes + engine.search->helperNodes; };
    std::int64_t totalNodes = 0;
    const std::int64_t start = nowMilliseconds();
    int number = 0;
    for (const char* fen : BenchPositions) {
        if (!startGame(engine, fen)) return ToolUsageError;
        const std::int64_t before = allNodes();
        const Move move = engine.think(NoTimeLimit, depth);
        const std::int64_t nodes = allNodes() - before;
        totalNodes += nodes;
        std::printf("%d bestmove %s score %d depth %d nodes %lld\n", ++number, moveToText(move).c_str(),
                    move.orderMark, engine.depth, static_cast<long long>(nodes));
    }
    const std::int64_t elapsed = nowMilliseconds() - start;
    const long long nps = elapsed > 0 ? totalNodes * 1000 / elapsed : 0;
    std::printf("%lld nodes %lld ms %lld nps\n", static_cast<long long>(totalNodes), static_cast<long long>(elapsed),
                nps);
    return 0;
}

const ToolRegistration searchRegistration{"search", "search DEPTH [FEN] [--threads N]", &runSearch};
const ToolRegistration benchRegistration{"bench", "bench [DEPTH] [--threads N]", &runBench};

}  // namespace

}  // namespace qev
