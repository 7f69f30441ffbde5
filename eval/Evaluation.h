#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

#include "eval/EvaluationParameters.h"
#include "eval/TaperedWeights.h"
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
// on square sets a colour at a time. The terms are written once for both kinds of weights: one
// value per weight (int, the designed evaluation) or a middlegame and an endgame value
// (PhaseScore, the strong profile's tapered evaluation).
class Evaluation {
public:
    explicit Evaluation(const EvaluationParameters& weights);
    Evaluation(const EvaluationParameters& weights, const TaperedWeights& tapered);
    virtual ~Evaluation();

    // Score from the side to move's view; the position is left unchanged.
    int evaluate(Board& board);
    // The tapered evaluation: every term with both halves of its weights, blended by the
    // phase. The middlegame/endgame switches and the king's scaling still read the designed
    // piece values, so the score is linear in the tapered weights.
    int evaluateTapered(Board& board);
    // White's tapered terms less Black's, before the blend, and the phase that blends them.
    PhaseScore taperedTotals(const Board& board, int& phase);
    // The same score by the plain square walk that defines it.
    int evaluateReference(Board& board);

    // Number of attackers encoded in an attack product.
    static int attackerCount(std::uint64_t product);

    int pieceValue[6];
    EvaluationParameters parameters;
    TaperedWeights tapered;

    // Filled by each evaluate call (exposed for tests and tools).
    int rearPawnRank[2][10];
    int pieceCount[2][6];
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
        bool middlegame[2];  // by colour: its opponent keeps more than the endgame limit in pieces
    };

    // A weight as the kind of score S reads it: the designed value, or both tapered halves.
    template <typename S>
    S weight(int EvaluationParameters::*field) const {
        if constexpr (std::is_same_v<S, int>)
            return parameters.*field;
        else
            return {tapered.middlegame.*field, tapered.endgame.*field};
    }
    // A fixed number of the tables, the same in both halves.
    template <typename S>
    static S fixed(int value) {
        if constexpr (std::is_same_v<S, int>)
            return value;
        else
            return {value, value};
    }

    template <typename S>
    void scoreTerms(const Board& board, const BoardMasks& masks, S total[2]);
    int scoreFromMasks(const Board& board, const BoardMasks& masks);
    void countMaterial(const BoardMasks& masks);
    void findRearPawns(const BoardMasks& masks);
    static void findAttacks(const BoardMasks& masks, AttackMaps& maps);

    template <typename S>
    S whitePawnTerms(const BoardMasks& masks) const;
    template <typename S>
    S blackPawnTerms(const BoardMasks& masks) const;

    template <typename S>
    S enPriseTerms(const BoardMasks& masks, const AttackMaps& attacks, int colour) const;
    template <typename S>
    S pinTerms(const Board& board, const BoardMasks& masks, int colour) const;
    template <typename S>
    S knightTerms(const Board& board, const BoardMasks& masks, int colour) const;
    template <typename S>
    S bishopTerms(const Board& board, const BoardMasks& masks, const AttackMaps& attacks, int colour) const;
    template <typename S>
    S rookTerms(const BoardMasks& masks, int colour) const;

    template <typename S>
    S kingTerms(const BoardMasks& masks, const AttackMaps& attacks, int colour) const;
    template <typename S>
    S shieldValue(int file, int colour) const;

    // The isolated-pawn weights by file, in both kinds.
    template <typename S>
    S isolatedPenalty(int file) const {
        if constexpr (std::is_same_v<S, int>)
            return isolatedPawnPenalty[file];
        else
            return taperedIsolatedPenalty[file];
    }
    PhaseScore taperedIsolatedPenalty[8];

    std::unique_ptr<ReferenceEvaluation> reference;
    CallState state{};
};


}  // namespace qev
