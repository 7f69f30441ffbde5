// The reference evaluation: the plain square walk with attack products of primes. Kept as
// the definition that the set-based evaluation must match at every node.
#include "eval/ReferenceEvaluation.h"

#include <algorithm>

#include "board/Board.h"
#include "eval/BoardGeometry.h"
#include "eval/Evaluation.h"
#include "eval/EvaluationTables.h"

namespace qev {

using namespace tables;

ReferenceEvaluation::ReferenceEvaluation(const EvaluationParameters& weights) : parameters(weights) {
    for (int piece = Pawn; piece <= King; ++piece) pieceValue[piece] = parameters.weight(piece);
    const int isolated[8] = {parameters.isolatedPawnFileA, parameters.isolatedPawnFileB, parameters.isolatedPawnFileC,
                             parameters.isolatedPawnFileD, parameters.isolatedPawnFileE, parameters.isolatedPawnFileF,
                             parameters.isolatedPawnFileG, parameters.isolatedPawnFileH};
    std::copy(std::begin(isolated), std::end(isolated), isolatedPawnPenalty);
    std::fill(std::begin(unitProducts), std::end(unitProducts), std::uint64_t{1});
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
void ReferenceEvaluation::buildAttackProducts(const Board& board) {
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

int ReferenceEvaluation::evaluate(Board& board) {
    // 1. Reset
    std::copy(std::begin(unitProducts), std::end(unitProducts), attackProduct[White]);
    std::copy(std::begin(unitProducts), std::end(unitProducts), attackProduct[Black]);
    std::fill(std::begin(rearPawnRank[White]), std::end(rearPawnRank[White]), NoWhitePawnRank);
    std::fill(std::begin(rearPawnRank[Black]), std::end(rearPawnRank[Black]), NoBlackPawnRank);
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

// Pawn structure: the rearPawnRank table of the material pass holds every fact these terms need.
namespace {

// The free path runs to the edge and is blocked by a piece of either colour.
bool pathIsFree(const Board& board, int square, int step) {
    for (int s = square + step; s >= 0 && s < 64; s += step) {
        if (board.colours[s] != Empty) return false;
    }
    return true;
}

}  // namespace

int ReferenceEvaluation::whitePawnTerms(const Board& board, int square) const {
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
int ReferenceEvaluation::blackPawnTerms(const Board& board, int square) const {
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

// Knights, bishops, rooks and queens: the shared threat and pin tests, then each kind's own terms.

namespace {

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

int ReferenceEvaluation::enPriseTerm(int square, int colour, int piece) const {
    const std::uint64_t attackers = attackProduct[opponent(colour)][square];
    if (attackers <= 1) return 0;
    bool threatened = attackProduct[colour][square] == 1;
    if (!threatened) {
        // A defended piece still hangs to an attacker worth less than itself.
        switch (piece) {
            case Knight:
            case Bishop:
                threatened = attackers % PawnFactor == 0;
                break;
            case Rook:
                threatened = attackers % PawnFactor == 0 || attackers % KnightFactor == 0 || attackers % BishopFactor == 0;
                break;
            default:
                threatened = attackers % PawnFactor == 0 || attackers % KnightFactor == 0 ||
                             attackers % BishopFactor == 0 || attackers % RookFactor == 0;
                break;
        }
    }
    if (!threatened) return 0;
    return state.middlegame[colour] ? parameters.enPriseMiddlegame : parameters.enPriseEndgame;
}

int ReferenceEvaluation::pinTerm(const Board& board, int square, int colour) const {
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

int ReferenceEvaluation::knightTerms(const Board& board, int square, int colour) const {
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

int ReferenceEvaluation::bishopTerms(const Board& board, int square, int colour) const {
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

int ReferenceEvaluation::rookTerms(const Board& board, int square, int colour) const {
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

int ReferenceEvaluation::queenTerms(const Board& board, int square, int colour) const {
    return enPriseTerm(square, colour, Queen) + pinTerm(board, square, colour);
}

// The king: a penalty per attacker and a placement that the phase selects.

// Ranks are counted from the king's side: its rank index 1 is the pawns' starting rank.
// Evaluation::shieldValue is the same text, copied on purpose: a shared one would check itself.
int ReferenceEvaluation::shieldValue(int file, int colour) const {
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

int ReferenceEvaluation::kingTerms(int square, int colour) const {
    const int enemy = opponent(colour);
    const int attackers = parameters.kingAttacker * Evaluation::attackerCount(attackProduct[enemy][square]);
    if (!state.middlegame[colour]) return attackers + KingEndgameTable[geometry::relativeSquare(square, colour)];

    int placement = KingMiddlegameTable[geometry::relativeSquare(square, colour)];
    const int file = fileOf(square);
    if (file >= 5) {
        placement += shieldValue(7, colour) + shieldValue(6, colour) + shieldValue(5, colour) / 2;
    } else if (file <= 2) {
        placement += shieldValue(0, colour) + shieldValue(1, colour) + shieldValue(2, colour) / 2;
    } else {
        for (int f = file - 1; f <= file + 1; ++f) {
            if (rearPawnRank[White][f + 1] == NoWhitePawnRank && rearPawnRank[Black][f + 1] == NoBlackPawnRank)
                placement += parameters.kingOpenFile;
        }
    }
    return attackers + static_cast<int>(placement * static_cast<long long>(pieceMaterial[enemy]) / FullPieceMaterial);
}

}  // namespace qev
