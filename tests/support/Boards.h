#pragma once

#include <gtest/gtest.h>

#include <memory>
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
