// Move generation checks: the legal moves, perft and divide.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "board/Board.h"
#include "board/Perft.h"
#include "tools/Tool.h"
#include "tools/ToolArguments.h"

namespace qev {

namespace {

// Depths beyond this take hours from any position and mean a typing slip.
constexpr int MaxPerftDepth = 12;

constexpr const char* FenHelp = "the position as a FEN of 4 to 6 fields, in quotes (default: the initial position)";

// Prints the moves exactly as the generator returns them, without sorting, so the output also
// shows a change of generation order.
int runMoves(int argc, char** argv) {
    std::optional<std::string> fen;
    ToolArguments arguments("moves", "Prints the legal moves of the position in generation order, on one line.");
    arguments.optionalOperand("FEN", FenHelp, fen);
    if (const auto status = arguments.parse(argc, argv)) return *status;
    Board board;
    // A missing FEN is passed as a null pointer, which asks for the initial position. This differs
    // from an empty string given on the command line.
    if (!loadPosition(board, fen ? fen->c_str() : nullptr)) return ToolUsageError;
    const auto list = board.generateMoves();
    // The space goes before each move but the first, so the line has no trailing space; a position
    // without legal moves prints an empty line.
    for (int i = 0; i < list->count; ++i) std::printf(i == 0 ? "%s" : " %s", moveToText(list->moves[i]).c_str());
    std::printf("\n");
    return 0;
}

// Reads "DEPTH [FEN]" into depth and the board; returns the exit status when the command must end.
std::optional<int> readDepthAndPosition(Board& board, int& depth, int argc, char** argv, const char* command,
                                        const char* summary) {
    std::optional<std::string> fen;
    ToolArguments arguments(command, summary);
    arguments.operand("DEPTH", "plies, 0 to 12", depth, 0, MaxPerftDepth);
    arguments.optionalOperand("FEN", FenHelp, fen);
    // The optional is returned as it is, so any status it holds, zero included, ends the caller's
    // command. Only nullopt, at the end, means that depth and board are ready.
    if (const auto status = arguments.parse(argc, argv)) return status;
    if (!loadPosition(board, fen ? fen->c_str() : nullptr)) return ToolUsageError;
    return std::nullopt;
}

int runPerft(int argc, char** argv) {
    Board board;
    int depth = 0;
    if (const auto status = readDepthAndPosition(board, depth, argc, argv, "perft",
                                           "Counts the leaf nodes DEPTH plies below the position (perft); the time and "
                                           "nodes per second go to standard error."))
        return *status;
    // The clock starts after parsing and loading, so the rate covers the count alone. A steady
    // clock is not moved by changes to the system time.
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t nodes = perft(board, depth);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%llu\n", static_cast<unsigned long long>(nodes));
    // A count too quick for the clock to measure gives zero seconds; the test avoids dividing by
    // it.
    std::fprintf(stderr, "%.3f s, %.0f nodes/s\n", seconds, seconds > 0 ? nodes / seconds : 0.0);
    return 0;
}

int runDivide(int argc, char** argv) {
    Board board;
    int depth = 0;
    if (const auto status = readDepthAndPosition(board, depth, argc, argv, "divide",
                                           "Prints the perft count below each legal move, then their total."))
        return *status;
    std::uint64_t total = 0;
    // At depth 0 there is no move to divide by, and skipping the loop keeps depth - 1 from
    // becoming negative.
    if (depth > 0) {
        const auto list = board.generateMoves();
        for (int i = 0; i < list->count; ++i) {
            // The list belongs to the root position, so each move must be taken back before the
            // next is made. From the initial position at depth 2, each of the 20 moves has 20
            // replies, and the total is 400.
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

// One registration for each command; perft and divide share their argument reading but have
// separate entry points.
const ToolRegistration movesRegistration{"moves", "moves [FEN]",
    "the legal moves of a position, in generation order", &runMoves};
const ToolRegistration perftRegistration{"perft", "perft DEPTH [FEN]",
    "the leaf nodes DEPTH plies below a position", &runPerft};
const ToolRegistration divideRegistration{"divide", "divide DEPTH [FEN]",
    "perft's count under each root move", &runDivide};

}  // namespace

}  // namespace qev
