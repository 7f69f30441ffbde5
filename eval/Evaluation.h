#pragma once

#include <cstdint>
#include <memory>

#include "eval/EvaluationParameters.h"
#include "eval/SquareSets.h"

namespace qev {

class Board;
class ReferenceEvaluation;


// Occupancy by colour and by colour and piece: all the board facts the evaluation reads but
// the king squares and the history length.
struct BoardMasks {
    SquareSet byPiece[2][6];
    SquareSet byColour[2];
    SquareSet occupied;
};

// The square sets the evaluation reads, from the ones the board keeps.
BoardMasks buildMasks(const Board& board);

// The attack product of a colour at a square (the factor of each piece of that colour that
// attacks it), as the king's attacker term reads it.
std::uint64_t attackProductAt(const BoardMasks& masks, int colour, int square);

// The static evaluation: the same sum of terms as ReferenceEvaluation's square walk, computed
// on square sets a colour at a time.
class Evaluation {
public:
    explicit Evaluation(const EvaluationParameters& weights);
    virtual ~Evaluation();

    // Score from the side to move's view; the position is left unchanged.
    int evaluate(Board& board);
    // The same score by the plain square walk that defines it.
    int evaluateReference(Board& board);

    // Number of attackers encoded in an attack product.
    static int attackerCount(std::uint64_t product);

    int pieceValue[6];
    EvaluationParameters parameters;

    // Filled by each evaluate call (exposed for tests and tools).
    int rearPawnRank[2][10];
    int pieceMaterial[2];
    int pawnMaterial[2];
    int isolatedPawnPenalty[8];

private:
    // The squares each colour attacks, by attacking piece, and what the slider on a square
    // attacks (set for the sliders' squares only).
    struct AttackMaps {
        SquareSet byPiece[2][6];
        SquareSet all[2];
        SquareSet fromSlider[64];
    };
    // Per-call facts shared by the term functions.
    struct CallState {
        bool middlegame[2];    // by colour: its opponent keeps more than the endgame limit in pieces
        int knightNearWeight;  // the closeness weight that the history length selects
    };

    int scoreFromMasks(const Board& board, const BoardMasks& masks);
    void countMaterial(const BoardMasks& masks);
    void findRearPawns(const BoardMasks& masks);
    static void findAttacks(const BoardMasks& masks, AttackMaps& maps);

    int whitePawnTerms(const BoardMasks& masks) const;
    int blackPawnTerms(const BoardMasks& masks) const;

    int enPriseTerms(const BoardMasks& masks, const AttackMaps& attacks, int colour) const;
    int pinTerms(const Board& board, const BoardMasks& masks, int colour) const;
    int knightTerms(const Board& board, const BoardMasks& masks, int colour) const;
    int bishopTerms(const Board& board, const BoardMasks& masks, const AttackMaps& attacks, int colour) const;
    int rookTerms(const BoardMasks& masks, int colour) const;

    int kingTerms(const BoardMasks& masks, const AttackMaps& attacks, int colour) const;
    int shieldValue(int file, int colour) const;

    std::unique_ptr<ReferenceEvaluation> reference;
    CallState state{};
};


}  // namespace qev
