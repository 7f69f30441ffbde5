#pragma once

#include <cstdint>
#include <memory>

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

// The evaluation's terms, as it adds them for each colour.
enum EvaluationTerm : int { MaterialTerm, PawnTerm, KnightTerm, BishopTerm, RookTerm, EnPriseTerm, PinTerm, KingTerm,
                            EvaluationTermCount };
using EvaluationTerms = int[2][EvaluationTermCount];

// Why the evaluation scores a position as it does: each colour's terms, which sum to the score.
struct EvaluationTrace {
    bool tapered = false;
    int phase = 0;  // of the tapered set's blend; FullPhase for the designed evaluation
    EvaluationTerms terms{};  // as scored: the designed set's, or the tapered blend at the phase
    // The tapered set's halves: every term by the middlegame weights alone, and by the endgame ones.
    EvaluationTerms middlegame{};
    EvaluationTerms endgame{};
    int score = 0;  // from the side to move's view: White's terms less Black's, or the reverse
};

// The static evaluation: the same sum of terms as ReferenceEvaluation's square walk, computed
// on square sets a colour at a time.
class Evaluation {
public:
    // The strong profile's tapered weights are the designed ones in both halves unless given.
    explicit Evaluation(const EvaluationParameters& weights);
    Evaluation(const EvaluationParameters& weights, const TaperedWeights& tapered);
    virtual ~Evaluation();

    // Score from the side to move's view; the position is left unchanged.
    int evaluate(Board& board);
    // The strong profile's evaluation: the same terms with the tapered weights blended for the
    // phase of the position (see phaseOf). The middlegame and endgame switches and the king's
    // scaling still read the designed piece values, so the score is linear in the blended
    // weights, and equal halves give evaluate's score.
    int evaluateTapered(Board& board);
    // The phase of the position: the sum of the pieces' phase weights, at most FullPhase.
    static int phaseOf(const BoardMasks& masks);
    static int phaseOf(const int pieceCount[2][6]);
    // The same score by the plain square walk that defines it.
    int evaluateReference(Board& board);
    // The evaluate (or evaluateTapered) score with its terms.
    EvaluationTrace trace(Board& board, bool tapered);

    // Number of attackers encoded in an attack product.
    static int attackerCount(std::uint64_t product);
    // Each side's pieces but its pawns, the king included, by pieceValue: what the search's
    // null-move and zugzwang tests read at every node, so it is counted by the clones below.
    void countNonPawnMaterial(const Board& board, int (&material)[2]) const;

    int pieceValue[6];
    EvaluationParameters parameters;
    TaperedWeights tapered;

    // Filled by each evaluate call (exposed for tests and tools).
    int rearPawnRank[2][10];
    int pieceCount[2][6];  // by the tapered calls only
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

    // Makes the terms read the designed set (Designed) or the tapered set blended for a phase.
    static constexpr int Designed = -1;
    void scoreWith(int phase);

    template <bool Tapered>
    int scoreFromMasks(const Board& board, const BoardMasks& masks);
    // Every term of both colours by the set of the phase (Designed, or a tapered blend), once the
    // material is counted and the rear pawns found, each given to the sink.
    template <bool Tapered, typename Sink>
    void addTerms(const Board& board, const BoardMasks& masks, int phase, Sink& sink);
    template <bool KeepCounts>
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
    // Blended once for every phase. The terms read scoring, a copy of the set in use, at a fixed
    // place as the designed evaluation always did; a search seldom changes phase, so it is
    // seldom copied.
    std::unique_ptr<EvaluationParameters[]> phased;
    EvaluationParameters scoring;
    int scoringPhase = Designed;
};


}  // namespace qev
