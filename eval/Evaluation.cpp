/*
 * Scores a position statically by summing terms for each colour, from material to king placement,
 * and taking the difference from the side to move's view. Each score starts from a copy of the
 * board's square sets, then counts material and finds the rear pawns; these land in members that
 * addTerms and the term functions read, so that order is fixed. A sink decides whether the terms
 * are summed or kept apart, which lets scoring and tracing run the same code. One set of weights
 * is active at a time, and scoreWith swaps it when the phase changes. Since scoring writes
 * members, two threads must not score with one object.
 */
#include "eval/Evaluation.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "board/Board.h"
#include "eval/EvaluationTables.h"
#include "eval/ReferenceEvaluation.h"

namespace qev {

using namespace squares;
using namespace tables;

namespace {

// Keeps the king's attacker term within 32 bits even for a product no game can reach.
constexpr std::uint64_t MaxAttackerCount = 1000000;

}  // namespace


Evaluation::Evaluation(const EvaluationParameters& weights) : Evaluation(weights, TaperedWeights::untapered(weights)) {}

Evaluation::Evaluation(const EvaluationParameters& weights, const TaperedWeights& taperedWeights)
    : parameters(weights),
      tapered(taperedWeights),
      reference(std::make_unique<ReferenceEvaluation>(weights)),
      phased(std::make_unique<EvaluationParameters[]>(FullPhase + 1)) {
    for (int piece = Pawn; piece <= King; ++piece) pieceValue[piece] = parameters.weight(piece);
    for (int phase = 0; phase <= FullPhase; ++phase) phased[phase] = tapered.blended(phase);
    scoringPhase = FullPhase;  // anything but Designed, so the call below copies
    // Without this call scoring would keep its default weights and isolatedPawnPenalty would hold
    // no values.
    scoreWith(Designed);
}

void Evaluation::scoreWith(int phase) {
    // scoring and isolatedPawnPenalty already match this phase, so the common case copies nothing.
    if (phase == scoringPhase) return;
    scoringPhase = phase;
    scoring = phase == Designed ? parameters : phased[phase];
    const int isolated[8] = {scoring.isolatedPawnFileA, scoring.isolatedPawnFileB, scoring.isolatedPawnFileC,
                             scoring.isolatedPawnFileD, scoring.isolatedPawnFileE, scoring.isolatedPawnFileF,
                             scoring.isolatedPawnFileG, scoring.isolatedPawnFileH};
    // A blended set has its own isolated-pawn weights, so this array by file must change together
    // with scoring.
    std::copy(std::begin(isolated), std::end(isolated), isolatedPawnPenalty);
}

Evaluation::~Evaluation() = default;

// Divides known factors out of the product and counts them. A queen and a pawn give 33: the
// queen's 11 comes off, 3 remains, and 1 + 3 / 3 is 2. A product of 1 gives 0, as 1 / 3 rounds
// down. Two pawns give 9, which comes off as one rook factor and counts 1.
int Evaluation::attackerCount(std::uint64_t product) {
    std::uint64_t n = 0;
    std::uint64_t x = product;
    if (x % QueenFactor == 0) {
        x /= QueenFactor;
        ++n;
    }
    // At most two factors of each kind come off; what remains counts in thirds, so 121
    // (two queens) gives 4: the encoding cannot tell every crowd apart.
    for (const std::uint64_t factor : {RookFactor, BishopFactor, KnightFactor}) {
        for (int i = 0; i < 2 && x % factor == 0; ++i) {
            x /= factor;
            ++n;
        }
    }
    return static_cast<int>(std::min(n + x / PawnFactor, MaxAttackerCount));
}

BoardMasks buildMasks(const Board& board) {
    // The board keeps its square sets in step with every move.
    BoardMasks masks;
    for (int colour = White; colour <= Black; ++colour) {
        masks.byColour[colour] = board.colourMask[colour];
        for (int piece = Pawn; piece <= King; ++piece) masks.byPiece[colour][piece] = board.pieceMask[colour][piece];
    }
    masks.occupied = board.occupied();
    return masks;
}

namespace {

void multiply(std::uint64_t& product, std::uint64_t factor, SquareSet attackers) {
    // Raises the factor to the number of attackers: two knights multiply the product by 5 * 5 =
    // 25, and an empty set leaves it alone.
    for (int n = squareCount(attackers); n > 0; --n) product *= factor;
}

}  // namespace

// Sliders reach the square exactly when the square reaches them along the same line.
QEV_COUNTS_SQUARES std::uint64_t attackProductAt(const BoardMasks& masks, int colour, int square) {
    const SquareSet* pieces = masks.byPiece[colour];
    const SquareSet diagonal = bishopAttacks(square, masks.occupied);
    const SquareSet straight = rookAttacks(square, masks.occupied);
    std::uint64_t product = 1;
    // The pawns of this colour that attack the square stand where a pawn of the other colour on
    // that square would attack, hence the opponent's direction.
    multiply(product, PawnFactor, pawnAttackSet(squareBit(square), opponent(colour)) & pieces[Pawn]);
    multiply(product, KnightFactor, KnightAttacks[square] & pieces[Knight]);
    multiply(product, BishopFactor, diagonal & pieces[Bishop]);
    multiply(product, RookFactor, straight & pieces[Rook]);
    multiply(product, QueenFactor, (diagonal | straight) & pieces[Queen]);
    multiply(product, KingFactor, KingAttacks[square] & pieces[King]);
    return product;
}

// Fills the maps for both colours from the square sets. A slider's set includes the first piece on
// each line, of either colour, so a piece's defenders show up here as well as its attackers.
void Evaluation::findAttacks(const BoardMasks& masks, AttackMaps& maps) {
    for (int colour = White; colour <= Black; ++colour) {
        const SquareSet* pieces = masks.byPiece[colour];
        SquareSet* attacks = maps.byPiece[colour];
        attacks[Pawn] = pawnAttackSet(pieces[Pawn], colour);
        // The maps arrive uninitialised and the loops below only add bits, so a kind with no
        // pieces needs its zero from here.
        attacks[Knight] = attacks[Bishop] = attacks[Rook] = attacks[Queen] = attacks[King] = 0;
        // s &= s - 1 clears the lowest set bit, so the loop visits each piece once and ends when
        // none is left.
        for (SquareSet s = pieces[Knight]; s != 0; s &= s - 1) attacks[Knight] |= KnightAttacks[lowestSquare(s)];
        for (SquareSet s = pieces[Bishop]; s != 0; s &= s - 1) {
            const int square = lowestSquare(s);
            // The inner assignment stores this slider's own set, and the outer one merges it into
            // its kind's.
            attacks[Bishop] |= maps.fromSlider[square] = bishopAttacks(square, masks.occupied);
        }
        for (SquareSet s = pieces[Rook]; s != 0; s &= s - 1) {
            const int square = lowestSquare(s);
            attacks[Rook] |= maps.fromSlider[square] = rookAttacks(square, masks.occupied);
        }
        for (SquareSet s = pieces[Queen]; s != 0; s &= s - 1) {
            const int square = lowestSquare(s);
            attacks[Queen] |= maps.fromSlider[square] =
                bishopAttacks(square, masks.occupied) | rookAttacks(square, masks.occupied);
        }
        for (SquareSet s = pieces[King]; s != 0; s &= s - 1) attacks[King] |= KingAttacks[lowestSquare(s)];
        maps.all[colour] = attacks[Pawn] | attacks[Knight] | attacks[Bishop] | attacks[Rook] | attacks[Queen] | attacks[King];
    }
}

// The tapered evaluation also keeps the counts, for its phase and its own piece values.
template <bool KeepCounts>
QEV_COUNTS_SQUARES void Evaluation::countMaterial(const BoardMasks& masks) {
    for (int colour = White; colour <= Black; ++colour) {
        int count[6];
        for (int piece = Pawn; piece <= King; ++piece) count[piece] = squareCount(masks.byPiece[colour][piece]);
        // Calls without KeepCounts leave pieceCount as an earlier tapered call left it, so read it
        // only after a tapered count.
        if constexpr (KeepCounts) std::copy(std::begin(count), std::end(count), pieceCount[colour]);
        // Pawns are kept apart because the endgame switch and the king's scaling read
        // pieceMaterial alone.
        pawnMaterial[colour] = pieceValue[Pawn] * count[Pawn];
        pieceMaterial[colour] = 0;
        for (int piece = Knight; piece <= King; ++piece) pieceMaterial[colour] += pieceValue[piece] * count[piece];
    }
}

// Gives the same figures as countMaterial puts in pieceMaterial, but reads the board directly and
// writes only the caller's array, so it needs no earlier evaluation and disturbs none.
QEV_COUNTS_SQUARES void Evaluation::countNonPawnMaterial(const Board& board, int (&material)[2]) const {
    for (int colour = White; colour <= Black; ++colour) {
        material[colour] = 0;
        for (int piece = Knight; piece <= King; ++piece)
            material[colour] += squareCount(board.pieceMask[colour][piece]) * pieceValue[piece];
    }
}

int Evaluation::phaseOf(const int counts[2][6]) {
    int phase = 0;
    for (int colour = White; colour <= Black; ++colour)
        for (int piece = Knight; piece <= Queen; ++piece) phase += PhaseWeight[piece] * counts[colour][piece];
    // The cap also keeps the result a valid index into phased, whose last entry is FullPhase.
    return std::min(phase, FullPhase);
}

// A file's rearmost pawn is its lowest for White and its highest for Black; the sentinel bits
// give rank 7 and rank 0 to a file without one, the entries that mean "no pawn".
void Evaluation::findRearPawns(const BoardMasks& masks) {
    // File f is stored at f + 1, so entries 0 and 9 stand for files beyond the edges and a look at
    // a neighbouring file needs no bounds test.
    rearPawnRank[White][0] = rearPawnRank[White][9] = NoWhitePawnRank;
    rearPawnRank[Black][0] = rearPawnRank[Black][9] = NoBlackPawnRank;
    for (int file = 0; file < 8; ++file) {
        const SquareSet white = masks.byPiece[White][Pawn] & (FileA << file);
        const SquareSet black = masks.byPiece[Black][Pawn] & (FileA << file);
        // White pawns on e2 and e4 are bits 12 and 28; the lowest is 12, so the rank is 1. With no
        // pawn only bit 63 is found, which gives 7.
        rearPawnRank[White][file + 1] = rankOf(std::countr_zero(white | squareBit(63)));
        // Black pawns on e7 and e5 are bits 52 and 36; 11 zeros lie above bit 52, and 63 - 11 = 52
        // gives rank 6.
        rearPawnRank[Black][file + 1] = rankOf(63 - std::countl_zero(black | 1));
    }
}

namespace {

// Where addTerms puts each term: into the colours' totals (the search's evaluation), or each
// into its own place (the trace).
struct Totals {
    int total[2] = {0, 0};
    void add(int colour, EvaluationTerm, int value) { total[colour] += value; }
};
struct EachTerm {
    EvaluationTerms& terms;
    // Assigns where Totals adds, so addTerms must hand over each term once per colour; a second
    // value would replace the first.
    void add(int colour, EvaluationTerm term, int value) { terms[colour][term] = value; }
};

}  // namespace

template <bool Tapered, typename Sink>
[[gnu::always_inline]] inline void Evaluation::addTerms(const Board& board, const BoardMasks& masks, int phase,
                                                        Sink& sink) {
    // The phases read the designed piece values whichever set scores.
    scoreWith(phase);
    // The designed material is already summed. The tapered one is multiplied out again with the
    // blended values, since pieceMaterial always uses the designed ones.
    for (int colour = White; colour <= Black; ++colour) {
        if constexpr (!Tapered) {
            sink.add(colour, MaterialTerm, pieceMaterial[colour] + pawnMaterial[colour]);
        } else {
            const int* count = pieceCount[colour];
            sink.add(colour, MaterialTerm,
                     scoring.pawnValue * count[Pawn] + scoring.knightValue * count[Knight] +
                         scoring.bishopValue * count[Bishop] + scoring.rookValue * count[Rook] +
                         scoring.queenValue * count[Queen] + scoring.kingValue * count[King]);
        }
    }
    // Each colour's switch looks at the other side's pieces. By the default values, a Black rook
    // and bishop make 870 and put White in the endgame, while two rooks make 1040 and keep it in
    // the middlegame. state must be filled before the term functions run.
    state.middlegame[White] = pieceMaterial[Black] > EndgameMaterial;
    state.middlegame[Black] = pieceMaterial[White] > EndgameMaterial;
    state.knightNearWeight =
        board.historyCount < EarlyPlies ? scoring.knightNearEnemyEarly : scoring.knightNearEnemy;

    // A colour and a kind at a time
    AttackMaps attacks;  // fromSlider is read only where findAttacks wrote it
    findAttacks(masks, attacks);
    sink.add(White, PawnTerm, whitePawnTerms(masks));
    sink.add(Black, PawnTerm, blackPawnTerms(masks));
    for (int colour = White; colour <= Black; ++colour) {
        sink.add(colour, KnightTerm, knightTerms(board, masks, colour));
        sink.add(colour, BishopTerm, bishopTerms(board, masks, attacks, colour));
        sink.add(colour, RookTerm, rookTerms(masks, colour));
        sink.add(colour, EnPriseTerm, enPriseTerms(masks, attacks, colour));
        sink.add(colour, PinTerm, pinTerms(board, masks, colour));
        sink.add(colour, KingTerm, kingTerms(masks, attacks, colour));
    }
}

template <bool Tapered>
int Evaluation::scoreFromMasks(const Board& board, const BoardMasks& masks) {
    // 1. Material and the rearmost pawn of every file
    countMaterial<Tapered>(masks);
    findRearPawns(masks);
    // 2. The terms, by the designed set or the tapered one blended for the position's phase
    Totals totals;
    // phaseOf reads the counts that countMaterial<true> has just stored, so the material step has
    // to come first.
    addTerms<Tapered>(board, masks, Tapered ? phaseOf(pieceCount) : Designed, totals);
    // 3. Side to move's view
    const int* total = totals.total;
    return board.sideToMove == White ? total[White] - total[Black] : total[Black] - total[White];
}

EvaluationTrace Evaluation::trace(Board& board, bool tapered) {
    EvaluationTrace trace;
    const BoardMasks masks = buildMasks(board);
    // Scoring first also leaves the material, counts and rear pawns in the members, which the
    // addTerms calls below reuse without counting again.
    trace.score = tapered ? scoreFromMasks<true>(board, masks) : scoreFromMasks<false>(board, masks);
    trace.tapered = tapered;
    trace.phase = tapered ? phaseOf(pieceCount) : FullPhase;
    EachTerm blended{trace.terms}, middlegame{trace.middlegame}, endgame{trace.endgame};
    if (!tapered) {
        addTerms<false>(board, masks, Designed, blended);
    } else {
        addTerms<true>(board, masks, trace.phase, blended);
        // The two ends of the blend give the halves. Only the weights differ between these runs:
        // the endgame switch still follows the position's material. The last run leaves the phase
        // 0 set active, and the next scoreWith call replaces it if needed.
        addTerms<true>(board, masks, FullPhase, middlegame);
        addTerms<true>(board, masks, 0, endgame);
    }
    return trace;
}

int Evaluation::evaluate(Board& board) {
    const int score = scoreFromMasks<false>(board, buildMasks(board));
#if QEV_VERIFY
    // With QEV_VERIFY on, each score is checked against the square walk and the first difference
    // stops the program, so a change to a term must be made in ReferenceEvaluation too.
    const int expected = reference->evaluate(board);
    if (score != expected) {
        std::fprintf(stderr, "evaluate differs from its definition: %s (history %d): %d, reference %d\n",
                     board.toFen().c_str(), board.historyCount, score, expected);
        std::abort();
    }
#endif
    return score;
}

int Evaluation::evaluateReference(Board& board) { return reference->evaluate(board); }

// Counts into a local array and touches no member, so it can be called without an Evaluation. The
// pawn and king counts are filled but add nothing to the phase.
int Evaluation::phaseOf(const BoardMasks& masks) {
    int counts[2][6];
    for (int colour = White; colour <= Black; ++colour)
        for (int piece = Pawn; piece <= King; ++piece) counts[colour][piece] = squareCount(masks.byPiece[colour][piece]);
    return phaseOf(counts);
}

// Not compared with the reference, which is built from the designed weights alone.
int Evaluation::evaluateTapered(Board& board) { return scoreFromMasks<true>(board, buildMasks(board)); }

}  // namespace qev
