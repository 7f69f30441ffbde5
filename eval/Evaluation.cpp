#include "eval/Evaluation.h"

#include <algorithm>

#include "board/Board.h"
#include "eval/BoardGeometry.h"

namespace qev {

namespace {

// A colour plays the endgame once its opponent keeps no more than this in pieces (king included).
constexpr int EndgameMaterial = 1000;
// Below this many plies of history the knight's closeness to enemy pieces weighs less.
constexpr int EarlyPlies = 20;

// Prime factors of the attack products; the rook's 9 shares the pawn's 3 on purpose,
// so the divisibility tests treat a rook attacker like a pawn.
constexpr std::uint64_t PawnFactor = 3, KnightFactor = 5, BishopFactor = 7, RookFactor = 9, QueenFactor = 11,
                        KingFactor = 13;

// Keeps the king's attacker term within 32 bits even for a product no game can reach.
constexpr std::uint64_t MaxAttackerCount = 1000000;

}  // namespace

int mirrorSquare(int square) { return square ^ 56; }

Evaluation::Evaluation(const EvaluationParameters& weights) : parameters(weights) {
    for (int piece = Pawn; piece <= King; ++piece) pieceValue[piece] = parameters.weight(piece);
    const int isolated[8] = {parameters.isolatedPawnFileA, parameters.isolatedPawnFileB, parameters.isolatedPawnFileC,
                             parameters.isolatedPawnFileD, parameters.isolatedPawnFileE, parameters.isolatedPawnFileF,
                             parameters.isolatedPawnFileG, parameters.isolatedPawnFileH};
    std::copy(std::begin(isolated), std::end(isolated), isolatedPawnPenalty);
    std::fill(std::begin(unitProducts), std::end(unitProducts), std::uint64_t{1});
}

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

namespace {

// Multiplies the first occupied square of each ray of a slider by the slider's factor.
void markRays(std::uint64_t* product, const std::int8_t* colours, const PrecalculatedMoveGeneration& tables,
              int square, int firstRay, int step, std::uint64_t factor) {
    for (int r = firstRay; r < 8; r += step) {
        const int* t = (tables.*geometry::Rays[r].table)[square].data();
        while (*t != EndOfList && colours[*t] == Empty) ++t;
        if (*t != EndOfList) product[*t] *= factor;
    }
}

void markSteps(std::uint64_t* product, const std::int8_t* colours, const int* targets, std::uint64_t factor) {
    for (; *targets != EndOfList; ++targets) {
        if (colours[*targets] != Empty) product[*targets] *= factor;
    }
}

}  // namespace

// Each piece marks the occupied squares it attacks. Seen from an attacked square, the first
// piece along a line is the piece whose first occupied square along the opposite line it is,
// so this yields exactly the products of a walk outward from every occupied square.
void Evaluation::buildAttackProducts(const Board& board) {
    const PrecalculatedMoveGeneration& tables = *board.tables;
    const std::int8_t* const colours = board.colours;
    for (int square = 0; square < 64; ++square) {
        const int colour = colours[square];
        if (colour == Empty) continue;
        std::uint64_t* const product = attackProduct[colour];
        const int file = fileOf(square);
        switch (board.pieces[square]) {
            case Pawn:
                // The squares diagonally in front that exist; an edge file has one.
                if (colour == White) {
                    if (file != 0 && colours[square + 7] != Empty) product[square + 7] *= PawnFactor;
                    if (file != 7 && colours[square + 9] != Empty) product[square + 9] *= PawnFactor;
                } else {
                    if (file != 7 && colours[square - 7] != Empty) product[square - 7] *= PawnFactor;
                    if (file != 0 && colours[square - 9] != Empty) product[square - 9] *= PawnFactor;
                }
                break;
            case Knight:
                markSteps(product, colours, tables.knightTargets[square].data(), KnightFactor);
                break;
            case Bishop:
                markRays(product, colours, tables, square, 1, 2, BishopFactor);
                break;
            case Rook:
                markRays(product, colours, tables, square, 0, 2, RookFactor);
                break;
            case Queen:
                markRays(product, colours, tables, square, 0, 1, QueenFactor);
                break;
            default:
                markSteps(product, colours, tables.kingTargets[square].data(), KingFactor);
                break;
        }
    }
}

int Evaluation::evaluate(Board& board) {
    // 1. Reset
    std::copy(std::begin(unitProducts), std::end(unitProducts), attackProduct[White]);
    std::copy(std::begin(unitProducts), std::end(unitProducts), attackProduct[Black]);
    std::fill(std::begin(rearPawnRank[White]), std::end(rearPawnRank[White]), 7);
    std::fill(std::begin(rearPawnRank[Black]), std::end(rearPawnRank[Black]), 0);
    pieceMaterial[White] = pieceMaterial[Black] = 0;
    pawnMaterial[White] = pawnMaterial[Black] = 0;

    // 2. Material and the rearmost pawn of every file
    for (int square = 0; square < 64; ++square) {
        const int colour = board.colours[square];
        if (colour == Empty) continue;
        const int piece = board.pieces[square];
        if (piece != Pawn) {
            pieceMaterial[colour] += pieceValue[piece];
            continue;
        }
        pawnMaterial[colour] += pieceValue[Pawn];
        int& rear = rearPawnRank[colour][fileOf(square) + 1];
        const int rank = rankOf(square);
        if (colour == White ? rank < rear : rank > rear) rear = rank;
    }

    // 3. Totals and phases
    int total[2] = {pieceMaterial[White] + pawnMaterial[White], pieceMaterial[Black] + pawnMaterial[Black]};
    state.middlegame[White] = pieceMaterial[Black] > EndgameMaterial;
    state.middlegame[Black] = pieceMaterial[White] > EndgameMaterial;
    state.knightNearWeight =
        board.historyCount < EarlyPlies ? parameters.knightNearEnemyEarly : parameters.knightNearEnemy;

    // 4. Pieces: each term reads only the products of its own square
    buildAttackProducts(board);
    for (int square = 0; square < 64; ++square) {
        const int colour = board.colours[square];
        if (colour == Empty) continue;
        switch (board.pieces[square]) {
            case Pawn:
                total[colour] += colour == White ? whitePawnTerms(board, square) : blackPawnTerms(board, square);
                break;
            case Knight:
                total[colour] += knightTerms(board, square, colour);
                break;
            case Bishop:
                total[colour] += bishopTerms(board, square, colour);
                break;
            case Rook:
                total[colour] += rookTerms(board, square, colour);
                break;
            case Queen:
                total[colour] += queenTerms(board, square, colour);
                break;
            default:
                total[colour] += kingTerms(square, colour);
                break;
        }
    }

    // 5. Side to move's view
    return board.sideToMove == White ? total[White] - total[Black] : total[Black] - total[White];
}

}  // namespace qev
