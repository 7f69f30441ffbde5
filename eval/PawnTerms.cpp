// Pawn structure: the rearPawnRank table of the material pass holds every fact these terms need.
#include "board/Board.h"
#include "eval/BoardGeometry.h"
#include "eval/Evaluation.h"

namespace qev {

namespace {

// From White's side, a1 first. Ranks 1 and 8 are never read.
constexpr int PawnTable[64] = {
    0, 0,  0,  0,   0,   0,   0,   0,    //
    0, 0,  0,  -40, -40, 0,   0,   0,    //
    1, 2,  3,  -10, -10, 3,   2,   1,    //
    2, 4,  6,  8,   8,   6,   4,   2,    //
    3, 6,  9,  20,  20,  -10, -10, -10,  //
    4, 8,  12, 18,  18,  -10, 20,  -10,  //
    5, 10, 15, 16,  16,  20,  -10, 20,   //
    0, 0,  0,  0,   0,   0,   0,   0,    //
};

// The free path runs to the edge and is blocked by a piece of either colour.
bool pathIsFree(const Board& board, int square, int step) {
    for (int s = square + step; s >= 0 && s < 64; s += step) {
        if (board.colours[s] != Empty) return false;
    }
    return true;
}

}  // namespace

int Evaluation::whitePawnTerms(const Board& board, int square) const {
    const int rank = rankOf(square);
    const int file = fileOf(square);
    const int* own = rearPawnRank[White];
    const int* enemy = rearPawnRank[Black];
    int score = PawnTable[square];
    if (own[file + 1] < rank) score += parameters.doubledPawn;
    if (own[file] == 7 && own[file + 2] == 7)
        score += isolatedPawnPenalty[file];
    else if (rank < own[file] && rank < own[file + 2])
        score += parameters.backwardPawn;
    if (rank >= enemy[file] && rank >= enemy[file + 1] && rank >= enemy[file + 2]) {
        score += parameters.passedPawnPerRank * rank;
        if (pathIsFree(board, square, 8)) score += parameters.passedPawnFreePath;
    }
    return score;
}

// The mirror image of the White terms, except that no isolated weight applies: a Black pawn
// without neighbours meets the backward condition instead.
int Evaluation::blackPawnTerms(const Board& board, int square) const {
    const int rank = rankOf(square);
    const int file = fileOf(square);
    const int* own = rearPawnRank[Black];
    const int* enemy = rearPawnRank[White];
    int score = PawnTable[geometry::relativeSquare(square, Black)];
    if (own[file + 1] > rank) score += parameters.doubledPawn;
    if (rank > own[file] && rank > own[file + 2]) score += parameters.backwardPawn;
    if (rank <= enemy[file] && rank <= enemy[file + 1] && rank <= enemy[file + 2]) {
        score += parameters.passedPawnPerRank * (7 - rank);
        if (pathIsFree(board, square, -8)) score += parameters.passedPawnFreePath;
    }
    return score;
}

}  // namespace qev
