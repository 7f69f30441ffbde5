#pragma once

#include <cstdint>

#include "eval/EvaluationParameters.h"

namespace qev {

class Board;

// The evaluation as defined: a pass over the squares for material and pawn files, then one
// per occupied square with attack products of primes built by walking the target lists.
// Slow; it is the definition that Evaluation must reproduce exactly.
class ReferenceEvaluation {
public:
    explicit ReferenceEvaluation(const EvaluationParameters& weights);
    virtual ~ReferenceEvaluation() = default;

    // Score from the side to move's view; the position is left unchanged.
    int evaluate(Board& board);

    int pieceValue[6];
    EvaluationParameters parameters;

    // Filled by each evaluate call (exposed for tests).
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

}  // namespace qev
