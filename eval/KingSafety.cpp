// The king: a penalty per attacker and a placement that the phase selects.
#include "board/Board.h"
#include "eval/BoardGeometry.h"
#include "eval/Evaluation.h"

namespace qev {

namespace {

// From White's side, a1 first: the castled corners are safe, the open board is not.
constexpr int KingMiddlegameTable[64] = {
    0,   20,  40,  -20, 0,   -20, 40,  20,   //
    -20, -20, -20, -20, -20, -20, -20, -20,  //
    -40, -40, -40, -40, -40, -40, -40, -40,  //
    -40, -40, -40, -40, -40, -40, -40, -40,  //
    -40, -40, -40, -40, -40, -40, -40, -40,  //
    -40, -40, -40, -40, -40, -40, -40, -40,  //
    -40, -40, -40, -40, -40, -40, -40, -40,  //
    -40, -40, -40, -40, -40, -40, -40, -40,  //
};

// Draws the king to the centre once the enemy pieces are gone.
constexpr int KingEndgameTable[64] = {
    0,  10, 20, 30, 30, 20, 10, 0,   //
    10, 20, 30, 40, 40, 30, 20, 10,  //
    20, 30, 40, 50, 50, 40, 30, 20,  //
    30, 40, 50, 60, 60, 50, 40, 30,  //
    30, 40, 50, 60, 60, 50, 40, 30,  //
    20, 30, 40, 50, 50, 40, 30, 20,  //
    10, 20, 30, 40, 40, 30, 20, 10,  //
    0,  10, 20, 30, 30, 20, 10, 0,   //
};

// The enemy's full set of pieces (with the queen); king safety is scaled by the share that is left.
constexpr long long FullPieceMaterial = 3100;

}  // namespace

// Ranks are counted from the king's side: its rank index 1 is the pawns' starting rank.
int Evaluation::shieldValue(int file, int colour) const {
    const int enemy = opponent(colour);
    const int own = geometry::relativeRank(rearPawnRank[colour][file + 1], colour);
    const int storm = geometry::relativeRank(rearPawnRank[enemy][file + 1], colour);
    int value = 0;
    if (own == 2)
        value += parameters.shieldPawnAdvancedOne;
    else if (own == 7)  // the no-pawn entry
        value += parameters.shieldPawnMissing;
    else if (own != 1)
        value += parameters.shieldPawnAdvancedFar;
    if (storm == 0)  // the no-pawn entry
        value += parameters.stormFileOpen;
    else if (storm == 2)
        value += parameters.stormPawnNear;
    else if (storm == 3)
        value += parameters.stormPawnFar;
    return value;
}

int Evaluation::kingTerms(int square, int colour) const {
    const int enemy = opponent(colour);
    const int attackers = parameters.kingAttacker * attackerCount(attackProduct[enemy][square]);
    if (!state.middlegame[colour]) return attackers + KingEndgameTable[geometry::relativeSquare(square, colour)];

    int placement = KingMiddlegameTable[geometry::relativeSquare(square, colour)];
    const int file = fileOf(square);
    if (file >= 5) {
        placement += shieldValue(7, colour) + shieldValue(6, colour) + shieldValue(5, colour) / 2;
    } else if (file <= 2) {
        placement += shieldValue(0, colour) + shieldValue(1, colour) + shieldValue(2, colour) / 2;
    } else {
        for (int f = file - 1; f <= file + 1; ++f) {
            if (rearPawnRank[White][f + 1] == 7 && rearPawnRank[Black][f + 1] == 0) placement += parameters.kingOpenFile;
        }
    }
    return attackers + static_cast<int>(placement * static_cast<long long>(pieceMaterial[enemy]) / FullPieceMaterial);
}

}  // namespace qev
