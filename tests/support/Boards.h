#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "board/Board.h"

namespace qev::testing {

// A board set from a FEN that the test knows to be valid.
inline std::unique_ptr<Board> boardFromFen(const std::string& fen) {
    auto board = std::make_unique<Board>();
    std::string error;
    EXPECT_TRUE(board->setFromFen(fen, error)) << fen << ": " << error;
    return board;
}

// A square by its name: "e4" is 28.
constexpr int square(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

// Plays moves given in coordinate notation, separated by blanks; each must be legal in turn.
// Returns the last move as generated.
inline Move play(Board& board, const std::string& moves) {
    std::istringstream words(moves);
    Move last;
    for (std::string text; words >> text;) {
        last = parseMove(board, text);
        EXPECT_FALSE(last.isEmpty()) << text << " in " << moves;
        if (last.isEmpty()) break;
        board.makeMove(last);
    }
    return last;
}

// The published perft positions, and two more with promotions and en passant: castling, pins,
// checks and every special move occur within a few plies of them.
inline constexpr const char* PerftPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1",
};

// Visits the position and every one reached from it in up to depth plies, the board back as it
// was after each.
template <typename Visit>
void walkPositions(Board& board, int depth, const Visit& visit) {
    visit(board);
    if (depth == 0) return;
    const auto list = board.generateMoves();
    for (int i = 0; i < list->count; ++i) {
        board.makeMove(list->moves[i]);
        walkPositions(board, depth - 1, visit);
        board.unmakeMove();
    }
}

// The same move with the same fields, whatever the ordering mark.
inline bool sameFields(Move a, Move b) {
    a.orderMark = b.orderMark = 0;
    return a == b;
}

// Each move of the list is the same move as one of the other, with the same fields but the
// ordering mark, and no move comes twice: the lists hold the same moves.
inline void expectSameMoves(const MoveList& got, const MoveList& expected) {
    EXPECT_EQ(got.count, expected.count);
    for (int i = 0; i < got.count; ++i) {
        int matches = 0;
        for (int j = 0; j < expected.count; ++j) {
            if (!sameMove(got.moves[i], expected.moves[j])) continue;
            ++matches;
            EXPECT_TRUE(sameFields(got.moves[i], expected.moves[j])) << moveToText(got.moves[i]);
        }
        EXPECT_EQ(matches, 1) << moveToText(got.moves[i]);
    }
    for (int j = 0; j < expected.count; ++j) {
        int matches = 0;
        for (int i = 0; i < got.count; ++i) matches += sameMove(got.moves[i], expected.moves[j]);
        EXPECT_EQ(matches, 1) << moveToText(expected.moves[j]);
    }
}

inline std::string movesText(Board& board) {
    const auto list = board.generateMoves();
    std::string text;
    for (int i = 0; i < list->count; ++i) {
        if (i > 0) text += ' ';
        text += moveToText(list->moves[i]);
    }
    return text;
}

}  // namespace qev::testing
