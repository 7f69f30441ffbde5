/*
 * Searches a fixed list of positions to one depth and prints the nodes each took, then the total
 * and the speed. The engine is built from a seeded generator, and runBench brings it back to the
 * same start through startFixedGame before it loads each position. Nodes are counted as the growth
 * of the search's own counters across one call of think.
 */
#include "frontend/Bench.h"

#include <cassert>
#include <climits>
#include <cstdio>
#include <string>

#include "board/Board.h"
#include "board/Random.h"
#include "frontend/Engine.h"
#include "search/Search.h"

namespace qev {

namespace {

// Long enough that only the depth limit ends a search.
constexpr int NoTimeLimit = INT_MAX;

// Node totals compare only between runs over the same list: an entry added or dropped changes the
// sum.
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

}  // namespace

std::unique_ptr<Engine> makeFixedEngine() {
    seedRandom(FixedSearchSeed);
    return std::make_unique<Engine>();
}

void startFixedGame(Engine& engine) {
    // Clearing the table keeps entries stored for one position from changing the node count of the
    // next.
    engine.newGame(true);
    seedRandom(FixedSearchSeed);
}

void runBench(Engine& engine, int depth) {
    const auto allNodes = [&engine] { return engine.search->totalNodes + engine.search->helperNodes; };
    std::int64_t totalNodes = 0;
    const std::int64_t start = nowMilliseconds();
    int number = 0;
    for (const char* fen : BenchPositions) {
        startFixedGame(engine);
        std::string error;
        // The load stands outside the assert, so it still runs when NDEBUG removes the check;
        // loaded is then unused, hence the attribute.
        [[maybe_unused]] const bool loaded = engine.board->setFromFen(fen, error);
        assert(loaded);
        const std::int64_t before = allNodes();
        const Move move = engine.think(NoTimeLimit, depth);
        const std::int64_t nodes = allNodes() - before;
        totalNodes += nodes;
        std::printf("%d bestmove %s score %d depth %d nodes %lld\n", ++number, moveToText(move).c_str(),
                    move.orderMark, engine.depth, static_cast<long long>(nodes));
    }
    const std::int64_t elapsed = nowMilliseconds() - start;
    // Multiplying before dividing keeps the precision: 500000 nodes in 250 ms give 2000000. A run
    // under one millisecond prints 0 instead of dividing by zero.
    const long long nps = elapsed > 0 ? totalNodes * 1000 / elapsed : 0;
    std::printf("%lld nodes %lld ms %lld nps\n", static_cast<long long>(totalNodes), static_cast<long long>(elapsed),
                nps);
}

}  // namespace qev
