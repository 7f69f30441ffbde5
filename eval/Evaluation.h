#pragma once

#include <cstdint>

#include "eval/EvaluationParameters.h"

namespace qev {

class Board;

// The static evaluation: one pass for material and pawn files, one for the pieces.
class Evaluation {
public:
    explicit Evaluation(const EvaluationParameters& weights);
    virtual ~Evaluation() = default;

    // Score from the side to move's view; the position is left unchanged.
    int evaluate(Board& board);

    // Number of attackers encoded in an attack product.
    static int attackerCount(std::uint64_t product);

    int pieceValue[6];
    EvaluationParameters parameters;

    // Filled by each evaluate call (exposed for tests and tools).
    int rearPawnRank[2][10];
    int pieceMaterial[2];
    int pawnMaterial[2];
    int isolatedPawnPenalty[8];
    std::uint64_t attackProduct[2][64];
};

int mirrorSquare(int square);

}  // namespace qev
