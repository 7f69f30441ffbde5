// Knights, bishops, rooks and queens: the shared threat and pin tests, then each kind's own terms.
#include "board/Board.h"
#include "eval/BoardGeometry.h"
#include "eval/Evaluation.h"

namespace qev {

namespace {

// From White's side, a1 first.
constexpr int KnightTable[64] = {
    -10, -30, -10, -10, -10, -10, -30, -10,  //
    -10, 0,   0,   0,   0,   0,   0,   -10,  //
    -10, 0,   5,   5,   5,   5,   0,   -10,  //
    -10, 0,   5,   10,  10,  5,   0,   -10,  //
    -10, 0,   10,  20,  20,  10,  0,   -10,  //
    -10, 0,   5,   5,   5,   5,   0,   -10,  //
    -10, 0,   0,   0,   0,   0,   0,   -10,  //
    -10, -10, -10, -10, -10, -10, -10, -10,  //
};

constexpr int BishopTable[64] = {
    -10, -10, -20, -10, -10, -20, -10, -10,  //
    -10, 0,   0,   0,   0,   0,   0,   -10,  //
    -10, 0,   5,   5,   5,   5,   0,   -10,  //
    -10, 0,   5,   10,  10,  5,   0,   -10,  //
    -10, 0,   5,   10,  10,  5,   0,   -10,  //
    -10, 0,   5,   5,   5,   5,   0,   -10,  //
    -10, 0,   0,   0,   0,   0,   0,   -10,  //
    -10, -10, -10, -10, -10, -10, -10, -10,  //
};

constexpr unsigned bit(int piece) { return 1u << piece; }

// Squares a slider reaches along one ray. Enemy pieces are seen through (a line onto what
// stands behind them still counts), own pieces and enemy pawns end the line, and each enemy
// piece of the favoured kinds adds the line bonus.
int lineMobility(const Board& board, const int* ray, int colour, unsigned favoured, int lineBonus) {
    int count = 0;
    for (; *ray != EndOfList; ++ray) {
        const int owner = board.colours[*ray];
        if (owner == Empty) {
            ++count;
            continue;
        }
        if (owner == colour) break;
        const int piece = board.pieces[*ray];
        if (piece == Pawn) break;
        count += 1 + (favoured & bit(piece) ? lineBonus : 0);
    }
    return count;
}

}  // namespace

int Evaluation::enPriseTerm(int square, int colour, int piece) const {
    const std::uint64_t attackers = attackProduct[opponent(colour)][square];
    if (attackers <= 1) return 0;
    bool threatened = attackProduct[colour][square] == 1;
    if (!threatened) {
        // A defended piece still hangs to an attacker worth less than itself.
        switch (piece) {
            case Knight:
            case Bishop:
                threatened = attackers % 3 == 0;
                break;
            case Rook:
                threatened = attackers % 3 == 0 || attackers % 5 == 0 || attackers % 7 == 0;
                break;
            default:
                threatened = attackers % 3 == 0 || attackers % 5 == 0 || attackers % 7 == 0 || attackers % 9 == 0;
                break;
        }
    }
    if (!threatened) return 0;
    return state.middlegame[colour] ? parameters.enPriseMiddlegame : parameters.enPriseEndgame;
}

int Evaluation::pinTerm(const Board& board, int square, int colour) const {
    const int king = board.kingSquare[colour];
    const int direction = geometry::directionBetween(king, square);
    if (direction == geometry::NoDirection) return 0;
    const geometry::Ray& ray = geometry::Rays[direction];
    const int* t = ((*board.tables).*ray.table)[king].data();
    for (; *t != square; ++t) {
        if (*t == EndOfList || board.colours[*t] != Empty) return 0;
    }
    for (++t; *t != EndOfList && board.colours[*t] == Empty; ++t) {
    }
    if (*t == EndOfList || board.colours[*t] != opponent(colour)) return 0;
    const int pinner = board.pieces[*t];
    if (pinner != Queen && pinner != (ray.diagonal ? Bishop : Rook)) return 0;
    return state.middlegame[colour] ? parameters.pinnedMiddlegame : parameters.pinnedEndgame;
}

int Evaluation::knightTerms(const Board& board, int square, int colour) const {
    const int enemy = opponent(colour);
    const int rank = rankOf(square);
    const int file = fileOf(square);
    int score = KnightTable[geometry::relativeSquare(square, colour)];

    int near = 0;
    for (int r = rank < 2 ? 0 : rank - 2; r <= rank + 2 && r < 8; ++r) {
        for (int f = file < 2 ? 0 : file - 2; f <= file + 2 && f < 8; ++f) near += board.colours[r * 8 + f] == enemy;
    }
    score += state.knightNearWeight * near;
    score += parameters.knightKingDistance * geometry::distance(square, board.kingSquare[colour]);

    // No enemy pawn on a neighbouring file stands in front of the knight, so none can ever attack it.
    if (!state.middlegame[colour]) {
        const int* enemyRear = rearPawnRank[enemy];
        const bool outpost = colour == White ? rank >= enemyRear[file] && rank >= enemyRear[file + 2]
                                             : rank <= enemyRear[file] && rank <= enemyRear[file + 2];
        if (outpost) score += parameters.knightOutpost;
    }
    return score + enPriseTerm(square, colour, Knight) + pinTerm(board, square, colour);
}

int Evaluation::bishopTerms(const Board& board, int square, int colour) const {
    const PrecalculatedMoveGeneration& tables = *board.tables;
    int score = BishopTable[geometry::relativeSquare(square, colour)];
    if (!state.middlegame[colour]) score += parameters.bishopEndgame;

    // Squares next to the enemy king that the bishop sees (whatever stands on them).
    for (const int* v = tables.kingTargets[board.kingSquare[opponent(colour)]].data(); *v != EndOfList; ++v) {
        const int direction = geometry::directionBetween(*v, square);
        if (direction == geometry::NoDirection || !geometry::Rays[direction].diagonal) continue;
        const int* t = (tables.*geometry::Rays[direction].table)[*v].data();
        while (*t != EndOfList && *t != square && board.colours[*t] == Empty) ++t;
        if (*t == square) score += parameters.bishopKingZone;
    }

    constexpr unsigned Majors = bit(Rook) | bit(Queen) | bit(King);
    int mobility = -4;
    for (int direction = 1; direction < 8; direction += 2) {
        const int* ray = (tables.*geometry::Rays[direction].table)[square].data();
        mobility += lineMobility(board, ray, colour, Majors, parameters.bishopLineOnMajor);
    }
    return score + mobility + enPriseTerm(square, colour, Bishop) + pinTerm(board, square, colour);
}

int Evaluation::rookTerms(const Board& board, int square, int colour) const {
    const PrecalculatedMoveGeneration& tables = *board.tables;
    const int enemy = opponent(colour);
    const int file = fileOf(square);
    int score = 0;

    // Mirrored for Black, so both colours gain alike from the same file.
    const int noOwnPawn = colour == White ? 7 : 0;
    const int noEnemyPawn = colour == White ? 0 : 7;
    if (rearPawnRank[colour][file + 1] == noOwnPawn)
        score += rearPawnRank[enemy][file + 1] == noEnemyPawn ? parameters.rookOpenFile : parameters.rookHalfOpenFile;

    if (geometry::relativeRank(rankOf(square), colour) == 6) score += parameters.rookOnSeventh;

    constexpr unsigned Royals = bit(Queen) | bit(King);
    for (int direction = 0; direction < 8; direction += 2) {
        const int* ray = (tables.*geometry::Rays[direction].table)[square].data();
        score += lineMobility(board, ray, colour, Royals, parameters.rookLineOnRoyal);
    }
    return score + enPriseTerm(square, colour, Rook) + pinTerm(board, square, colour);
}

int Evaluation::queenTerms(const Board& board, int square, int colour) const {
    return enPriseTerm(square, colour, Queen) + pinTerm(board, square, colour);
}

}  // namespace qev
