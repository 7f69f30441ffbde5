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
