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

private:
    // Per-call facts shared by the term functions.
    struct CallState {
        bool middlegame[2];    // by colour: its opponent keeps more than the endgame limit in pieces
        int knightNearWeight;  // the closeness weight that the history length selects
    };

    void buildAttackProducts(const Board& board);

    int whitePawnTerms(const Board& board, int square) const;
    int blackPawnTerms(const Board& board, int square) const;

    int enPriseTerm(int square, int colour, int piece) const;
    int pinTerm(const Board& board, int square, int colour) const;
    int knightTerms(const Board& board, int square, int colour) const;
    int bishopTerms(const Board& board, int square, int colour) const;
    int rookTerms(const Board& board, int square, int colour) const;
    int queenTerms(const Board& board, int square, int colour) const;

    int kingTerms(int square, int colour) const;
    int shieldValue(int file, int colour) const;

    std::uint64_t unitProducts[64];
    CallState state{};
};

int mirrorSquare(int square);

}  // namespace qev
