#pragma once

#include <cstdint>

#include "eval/EvaluationParameters.h"

namespace qev {

class Board;

// The reference evaluation: the evaluation as defined, a second one kept on purpose and
// written apart from Evaluation's square sets. A pass over the squares for material and pawn
// files, then one per occupied square with attack products of primes built by walking the
// target lists. Slow; the verification build checks every Evaluation::evaluate against it and
// the tests compare the two along random games, so a changed term changes here too.
class ReferenceEvaluation {
public:
    explicit ReferenceEvaluation(const EvaluationParameters& weights);
    virtual ~ReferenceEvaluation() = default;

    // Score from the side to move's view; the position is left unchanged.
    int evaluate(Board& board);

    // Filled by each evaluate call (exposed for tests).
    std::uint64_t attackProduct[2][64];

private:
    int pieceValue[6];
    EvaluationParameters parameters;
    int isolatedPawnPenalty[8];

    // Filled by each evaluate call for the term functions.
    int rearPawnRank[2][10];
    int pieceMaterial[2];
    int pawnMaterial[2];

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
