// Micro-benchmarks of the hot paths: make/unmake, move generation, the attack test, the
// evaluation, the network's refresh, update and output, perft and one fixed search. Run with `make bench`; not part of the tests.
#include <benchmark/benchmark.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "board/Board.h"
#include "board/Perft.h"
#include "board/Random.h"
#include "eval/AccumulatorStack.h"
#include "eval/Evaluation.h"
#include "eval/EvaluationParameters.h"
#include "eval/Network.h"
#include "eval/NetworkKernels.h"
#include "frontend/Engine.h"
#include "search/Search.h"

namespace qev {
namespace {

// The same seed as qev-tool's searches, so keys and tie-breaks repeat on every run.
constexpr std::uint32_t Seed = 20070521;

constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr const char* KiwipeteFen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
constexpr const char* MiddlegameFen = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";
constexpr const char* EndgameFen = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1";

// Indexed by the benchmarks' argument; the label names the position in the report.
struct Position {
    const char* label;
    const char* fen;
};
constexpr Position Positions[] = {
    {"start", StartFen},
    {"kiwipete", KiwipeteFen},
    {"middlegame", MiddlegameFen},
    {"endgame", EndgameFen},
};

std::unique_ptr<Board> boardAt(const char* fen) {
    seedRandom(Seed);
    auto board = std::make_unique<Board>();
    std::string error;
    if (!board->setFromFen(fen, error)) {
        std::fprintf(stderr, "qev-bench: bad FEN \"%s\": %s\n", fen, error.c_str());
        std::abort();
    }
    return board;
}

void MakeUnmake(benchmark::State& state) {
    const Position& position = Positions[state.range(0)];
    auto board = boardAt(position.fen);
    const auto list = board->generateMoves();
    for (auto _ : state) {
        for (int i = 0; i < list->count; ++i) {
            board->makeMove(list->moves[i]);
            board->unmakeMove();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * list->count);
    state.SetLabel(position.label);
}
BENCHMARK(MakeUnmake)->DenseRange(0, 3);

void GenerateMoves(benchmark::State& state) {
    const Position& position = Positions[state.range(0)];
    auto board = boardAt(position.fen);
    for (auto _ : state) {
        const auto list = board->generateMoves();
        benchmark::DoNotOptimize(list->count);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(position.label);
}
BENCHMARK(GenerateMoves)->DenseRange(0, 3);

void GenerateCaptures(benchmark::State& state) {
    const Position& position = Positions[state.range(0)];
    auto board = boardAt(position.fen);
    for (auto _ : state) {
        const auto list = board->generateCaptures();
        benchmark::DoNotOptimize(list->count);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(position.label);
}
BENCHMARK(GenerateCaptures)->DenseRange(0, 3);

// Every square against both colours: hits near the pieces, long misses across empty ranks.
void IsAttacked(benchmark::State& state) {
    const Position& position = Positions[state.range(0)];
    auto board = boardAt(position.fen);
    for (auto _ : state) {
        int attacked = 0;
        for (int square = 0; square < 64; ++square) {
            attacked += board->isAttacked(square, White);
            attacked += board->isAttacked(square, Black);
        }
        benchmark::DoNotOptimize(attacked);
    }
    state.SetItemsProcessed(state.iterations() * 128);
    state.SetLabel(position.label);
}
BENCHMARK(IsAttacked)->DenseRange(0, 3);

void Evaluate(benchmark::State& state) {
    const Position& position = Positions[state.range(0)];
    auto board = boardAt(position.fen);
    const auto evaluation = std::make_unique<Evaluation>(EvaluationParameters{});
    for (auto _ : state) benchmark::DoNotOptimize(evaluation->evaluate(*board));
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(position.label);
}
BENCHMARK(Evaluate)->DenseRange(0, 3);

// The strong profile's evaluation: the same terms with both halves of every weight.
void EvaluateTapered(benchmark::State& state) {
    const Position& position = Positions[state.range(0)];
    auto board = boardAt(position.fen);
    const auto evaluation = std::make_unique<Evaluation>(EvaluationParameters{}, builtInTaperedWeights());
    for (auto _ : state) benchmark::DoNotOptimize(evaluation->evaluateTapered(*board));
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(position.label);
}
BENCHMARK(EvaluateTapered)->DenseRange(0, 3);

// The strong profile's network: seeded random weights, as its speed does not depend on them, with
// the best kernel set of this processor (second argument 0) or the scalar one (1).
std::shared_ptr<const Network> benchmarkNetwork(benchmark::State& state) {
    const NetworkKernels& kernels = state.range(1) == 0 ? bestKernels() : scalarKernels();
    std::string error;
    std::shared_ptr<const Network> network = Network::fromWeights(randomNetworkWeights(NetworkHidden, 8, Seed), "random", error, kernels);
    if (!network) {
        std::fprintf(stderr, "qev-bench: %s\n", error.c_str());
        std::abort();
    }
    state.SetLabel(std::string(Positions[state.range(0)].label) + " " + kernels.name);
    return network;
}

// Both sides' accumulators from the pieces: the root's, or a slot too far from a valid one.
void NetworkRefresh(benchmark::State& state) {
    auto board = boardAt(Positions[state.range(0)].fen);
    const auto network = benchmarkNetwork(state);
    const auto accumulator = std::make_unique<Accumulator>();
    for (auto _ : state) {
        network->refresh(*board, *accumulator);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(NetworkRefresh)->ArgsProduct({{0, 1, 2, 3}, {0, 1}});

// One move's change to both sides' accumulators, for every legal move of the position in turn.
void NetworkUpdate(benchmark::State& state) {
    auto board = boardAt(Positions[state.range(0)].fen);
    const auto network = benchmarkNetwork(state);
    const auto list = board->generateMoves();
    const auto before = std::make_unique<Accumulator>(), after = std::make_unique<Accumulator>();
    network->refresh(*board, *before);
    for (auto _ : state) {
        for (int i = 0; i < list->count; ++i) {
            network->update(*before, list->moves[i], *after);
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * list->count);
}
BENCHMARK(NetworkUpdate)->ArgsProduct({{0, 1, 2, 3}, {0, 1}});

// The output layer alone, from an accumulator up to date.
void NetworkOutput(benchmark::State& state) {
    auto board = boardAt(Positions[state.range(0)].fen);
    const auto network = benchmarkNetwork(state);
    const auto accumulator = std::make_unique<Accumulator>();
    network->refresh(*board, *accumulator);
    const int pieces = std::popcount(board->occupied());
    for (auto _ : state) benchmark::DoNotOptimize(network->evaluate(*accumulator, board->sideToMove, pieces));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(NetworkOutput)->ArgsProduct({{0, 1, 2, 3}, {0, 1}});

// The evaluation call as the search makes it: a move made, its position evaluated (one update
// from the parent's slot, then the output), the move taken back; for every legal move in turn.
// Make and unmake are included: MakeUnmake times them alone.
void NetworkEvaluate(benchmark::State& state) {
    auto board = boardAt(Positions[state.range(0)].fen);
    AccumulatorStack stack(benchmarkNetwork(state));
    const auto list = board->generateMoves();
    stack.refresh(*board);
    for (auto _ : state) {
        for (int i = 0; i < list->count; ++i) {
            board->makeMove(list->moves[i]);
            benchmark::DoNotOptimize(stack.evaluate(*board));
            board->unmakeMove();
        }
    }
    state.SetItemsProcessed(state.iterations() * list->count);
}
BENCHMARK(NetworkEvaluate)->ArgsProduct({{0, 1, 2, 3}, {0, 1}});

// Make, generate and the legality test together; items are leaves.
void Perft(benchmark::State& state) {
    auto board = boardAt(KiwipeteFen);
    std::uint64_t leaves = 0;
    for (auto _ : state) leaves += perft(*board, 3);
    state.SetItemsProcessed(static_cast<std::int64_t>(leaves));
}
BENCHMARK(Perft)->Unit(benchmark::kMillisecond);

// A fresh game each time, as qev-tool search makes it, so every run searches the same tree;
// items are nodes.
void Search(benchmark::State& state) {
    seedRandom(Seed);
    Engine engine;
    std::int64_t nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        engine.newGame(true);
        seedRandom(Seed);
        std::string error;
        if (!engine.board->setFromFen(MiddlegameFen, error)) std::abort();
        const std::int64_t before = engine.search->totalNodes;
        state.ResumeTiming();
        benchmark::DoNotOptimize(engine.think(INT_MAX, 5));
        nodes += engine.search->totalNodes - before;
    }
    state.SetItemsProcessed(nodes);
    state.counters["nodes"] = static_cast<double>(nodes) / static_cast<double>(state.iterations());
}
BENCHMARK(Search)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qev

BENCHMARK_MAIN();
