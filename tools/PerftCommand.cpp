// Move generation checks: the legal moves, perft and divide.
#include <chrono>
#include <cstdio>

#include "board/Board.h"
#include "board/Perft.h"
#include "tools/Tool.h"

namespace qev {

namespace {

// Depths beyond this take hours from any position and mean a typing slip.
constexpr int MaxPerftDepth = 12;

int runMoves(int argc, char** argv) {
    if (argc > 1) return usageError("moves takes at most one argument, a FEN in quotes");
    Board board;
    if (!loadPosition(board, argc == 1 ? argv[0] : nullptr)) return ToolUsageError;
    const auto list = board.generateMoves();
    for (int i = 0; i < list->count; ++i) std::printf(i == 0 ? "%s" : " %s", moveToText(list->moves[i]).c_str());
    std::printf("\n");
    return 0;
}

// Reads "DEPTH [FEN]" into the board; returns the depth or -1 after reporting the error.
int readDepthAndPosition(Board& board, int argc, char** argv, const char* command) {
    if (argc < 1 || argc > 2) {
        usageError("usage: qev-tool %s DEPTH [FEN]", command);
        return -1;
    }
    const auto depth = parseInteger(argv[0]);
    if (!depth || *depth < 0 || *depth > MaxPerftDepth) {
        usageError("DEPTH must be an integer from 0 to %d, not \"%s\"", MaxPerftDepth, argv[0]);
        return -1;
    }
    if (!loadPosition(board, argc == 2 ? argv[1] : nullptr)) return -1;
    return static_cast<int>(*depth);
}

int runPerft(int argc, char** argv) {
    Board board;
    const int depth = readDepthAndPosition(board, argc, argv, "perft");
    if (depth < 0) return ToolUsageError;
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t nodes = perft(board, depth);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%llu\n", static_cast<unsigned long long>(nodes));
    std::fprintf(stderr, "%.3f s, %.0f nodes/s\n", seconds, seconds > 0 ? nodes / seconds : 0.0);
    return 0;
}

int runDivide(int argc, char** argv) {
    Board board;
    const int depth = readDepthAndPosition(board, argc, argv, "divide");
    if (depth < 0) return ToolUsageError;
    std::uint64_t total = 0;
    if (depth > 0) {
        const auto list = board.generateMoves();
        for (int i = 0; i < list->count; ++i) {
            board.makeMove(list->moves[i]);
            const std::uint64_t nodes = perft(board, depth - 1);
            board.unmakeMove();
            total += nodes;
            std::printf("%s %llu\n", moveToText(list->moves[i]).c_str(), static_cast<unsigned long long>(nodes));
        }
    }
    std::printf("total %llu\n", static_cast<unsigned long long>(total));
    return 0;
}

const ToolRegistration movesRegistration{"moves", "moves [FEN]", &runMoves};
const ToolRegistration perftRegistration{"perft", "perft DEPTH [FEN]", &runPerft};
const ToolRegistration divideRegistration{"divide", "divide DEPTH [FEN]", &runDivide};

}  // namespace

}  // namespace qev
