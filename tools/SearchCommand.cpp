// Search checks: one search with its thinking lines, and the fixed bench (frontend/Bench), whose
// node total is the search's signature.
#include <climits>
#include <cstdio>
#include <optional>
#include <string>

#include "board/Board.h"
#include "frontend/Bench.h"
#include "frontend/Engine.h"
#include "search/Search.h"
#include "tools/NetworkOption.h"
#include "tools/SearchProfileOption.h"
#include "tools/Tool.h"
#include "tools/ToolArguments.h"

namespace qev {

namespace {

// Bounds the DEPTH of "search" only; "bench" takes its limit from MaxBenchDepth.
constexpr int MaxSearchDepth = 64;
// Long enough that only the depth limit ends a search.
constexpr int NoTimeLimit = INT_MAX;

// The engine is prepared in steps: network, threads and profile, then the fixed game, then the
// position. The position is loaded last, so nothing done in the setup can replace it before think
// searches the board.
int runSearch(int argc, char** argv) {
    int depth = 0;
    int threads = 1;
    SearchProfile profile = SearchProfile::Designed;
    std::optional<std::string> fen;
    ToolArguments arguments("search", "Searches the position to DEPTH with a fixed seed: the thinking lines, then "
                            "\"bestmove MOVE score S\" (none for a side without a move).");
    arguments.operand("DEPTH", "the last iteration, 1 to 64", depth, 1, MaxSearchDepth);
    arguments.optionalOperand("FEN", "the position as a FEN, in quotes (default: the initial position)", fen);
    // The upper bound is asked of the machine at run time, so the same command line can pass on
    // one computer and be refused on another: --threads 16 fails where there are 8 hardware
    // threads.
    arguments.option("threads", "N", "the search's threads, 1 to the hardware threads (default 1)", threads, 1,
                     hardwareThreads());
    addSearchProfileOption(arguments, profile);
    std::string network;
    addNetworkOption(arguments, network);
    if (const auto status = arguments.parse(argc, argv)) return *status;
    const auto engine = makeFixedEngine();
    // A network that cannot be applied ends the command here, before any search, so no result is
    // printed for an engine other than the one asked for.
    if (const auto status = applyNetworkOption(*engine, network)) return *status;
    engine->setThreads(threads);
    engine->setSearchProfile(profile);
    startFixedGame(*engine);
    // A null pointer stands for the absent FEN and gives the initial position. A FEN that cannot
    // be loaded counts as a usage error, and nothing is searched.
    if (!loadPosition(*engine->board, fen ? fen->c_str() : nullptr)) return ToolUsageError;
    // Has to be set before think, since the thinking lines are printed while it runs.
    engine->post = true;
    // The move brings its score along in orderMark, so this one value supplies both halves of the
    // bestmove line. The score is printed for an empty move as well, after "none".
    const Move move = engine->think(NoTimeLimit, depth);
    // Mated or stalemated: no move, rather than the empty move's a1a1.
    std::printf("bestmove %s score %d\n", move.isEmpty() ? "none" : moveToText(move).c_str(), move.orderMark);
    return 0;
}

// Sets the engine up in the same order as runSearch, but loads no position and starts no game
// here: runBench is given the engine and the depth and does the rest, including the output.
int runBenchCommand(int argc, char** argv) {
    int depth = DefaultBenchDepth;
    int threads = 1;
    SearchProfile profile = SearchProfile::Designed;
    ToolArguments arguments("bench", "Searches a fixed set of positions, one line each, then the node total (the same "
                            "on every run), the time and the speed.");
    arguments.optionalOperand("DEPTH", "the last iteration, 1 to 64 (default 7)", depth, 1, MaxBenchDepth);
    // Changing the thread count changes what the node total counts, so totals are comparable as a
    // signature only between runs with the same number of threads.
    arguments.option("threads", "N", "the search's threads, 1 to the hardware threads (default 1); the total then "
                     "counts every thread's moves", threads, 1, hardwareThreads());
    addSearchProfileOption(arguments, profile);
    std::string network;
    addNetworkOption(arguments, network);
    if (const auto status = arguments.parse(argc, argv)) return *status;
    const auto engine = makeFixedEngine();
    if (const auto status = applyNetworkOption(*engine, network)) return *status;
    engine->setThreads(threads);
    engine->setSearchProfile(profile);
    runBench(*engine, depth);
    return 0;
}

const ToolRegistration searchRegistration{"search", "search DEPTH [FEN] [--threads N] [--search designed|strong] [--net FILE|none]",
    "one search to a depth: its thinking lines, then its move and score",
                                          &runSearch};
const ToolRegistration benchRegistration{"bench", "bench [DEPTH] [--threads N] [--search designed|strong] [--net FILE|none]",
    "the fixed bench, whose node total is the search's signature",
                                         &runBenchCommand};

}  // namespace

}  // namespace qev
