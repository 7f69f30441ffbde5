#pragma once
// Shared fixtures of the evaluation tests: a score from White's view and weight sets
// that switch off every positional term but the ones under test.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "board/Board.h"
#include "eval/Evaluation.h"
#include "eval/EvaluationParameters.h"
#include "support/Boards.h"

namespace qev::evaltest {

inline std::unique_ptr<Board> boardFrom(const std::string& fen) { return testing::boardFromFen(fen); }

// White's view whatever the side to move; plies sets the history length the knight term reads.
inline int whiteScore(const char* fen, const EvaluationParameters& weights = EvaluationParameters{}, int plies = 0) {
    const auto board = boardFrom(fen);
    board->historyCount = plies;
    const auto evaluation = std::make_unique<Evaluation>(weights);
    const int score = evaluation->evaluate(*board);
    return board->sideToMove == White ? score : -score;
}

// Defaults with all 35 positional weights at 0 except the listed ones; material stays, so the phases do too.
inline EvaluationParameters onlyWeights(std::initializer_list<int EvaluationParameters::*> kept) {
    const EvaluationParameters defaults;
    EvaluationParameters weights;
    for (std::uint32_t index = 0; index < TunableCount; ++index) weights.setTunableWeight(index, 0.0);
    for (const auto field : kept) weights.*field = defaults.*field;
    return weights;
}

struct ScoreCase {
    const char* what;
    const char* fen;
    int expected;  // White's view
};

inline void expectScores(const ScoreCase* begin, const ScoreCase* end, const EvaluationParameters& weights,
                         int plies = 0) {
    for (const ScoreCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(std::string(c->what) + ": " + c->fen);
        EXPECT_EQ(whiteScore(c->fen, weights, plies), c->expected);
    }
}

}  // namespace qev::evaltest
