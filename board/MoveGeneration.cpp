#include <cassert>

#include "board/Board.h"
#include "board/Verification.h"

namespace qev {

namespace {

using namespace squaresets;
// The rays of each slider in the order its moves are listed.
constexpr int BishopDirections[] = {NorthEast, SouthEast, SouthWest, NorthWest};
constexpr int RookDirections[] = {North, South, East, West};
constexpr int QueenDirections[] = {North, NorthEast, East, SouthEast, South, SouthWest, West, NorthWest};

}  // namespace

std::unique_ptr<MoveList> Board::generateMoves() {
    auto list = std::make_unique<MoveList>();
    generate<false>(*list);
    return list;
}

std::unique_ptr<MoveList> Board::generateCaptures() {
    auto list = std::make_unique<MoveList>();
    generate<true>(*list);
    return list;
}

void Board::generateMoves(MoveList& list) { generate<false>(list); }

void Board::generateCaptures(MoveList& list) { generate<true>(list); }

template <bool CapturesOnly>
void Board::generate(MoveList& list) {
    list.count = 0;
    // Found at the first candidate: a quiescence node often has none.
    legalityReady = false;
    const PrecalculatedMoveGeneration& t = *tables;
    // The own pieces in increasing square order, as a walk over the board meets them.
    for (SquareSet own = colourMask[sideToMove]; own != 0;) {
        const int square = popLowest(own);
        switch (pieces[square]) {
            case Pawn:
                generatePawnMoves<CapturesOnly>(list, square);
                break;
            case Knight:
                walkSteps<CapturesOnly>(list, square, Knight, KnightAttacks[square], t.knightTargets[square].data());
                break;
            case Bishop:
                walkRays<CapturesOnly, BishopDirections>(list, square, Bishop);
                break;
            case Rook:
                walkRays<CapturesOnly, RookDirections>(list, square, Rook);
                break;
            case Queen:
                walkRays<CapturesOnly, QueenDirections>(list, square, Queen);
                break;
            case King:
                walkSteps<CapturesOnly>(list, square, King, KingAttacks[square], t.kingTargets[square].data());
                if (!CapturesOnly) generateCastling(list);
                break;
        }
    }
}

// The step lists keep their fixed order; the set of targets only skips a piece with nothing to take.
template <bool CapturesOnly>
void Board::walkSteps(MoveList& list, int square, int piece, SquareSet reach, const int* targets) {
    if (CapturesOnly && (reach & colourMask[opponent(sideToMove)]) == 0) return;
    for (; *targets != EndOfList; ++targets) {
        const int to = *targets;
        if (colours[to] == Empty) {
            if (!CapturesOnly) addMove(list, square, to, piece, false, NoCastling);
        } else if (colours[to] != sideToMove) {
            addMove(list, square, to, piece, true, NoCastling);
        }
    }
}

// Each ray's squares nearest first, up to an enemy piece to take or short of an own one.
template <bool CapturesOnly, const auto& Directions>
void Board::walkRays(MoveList& list, int square, int piece) {
    const SquareSet enemies = colourMask[opponent(sideToMove)];
    const SquareSet allowed = CapturesOnly ? enemies : ~colourMask[sideToMove];
    const SquareSet occupancy = occupied();
    for (const int direction : Directions) {
        SquareSet targets = rayAttacks(direction, square, occupancy) & allowed;
        while (targets != 0) {
            const int to = squaresets::isUpward(direction) ? popLowest(targets) : popHighest(targets);
            addMove(list, square, to, piece, (enemies & squareBit(to)) != 0, NoCastling);
        }
    }
}

template <bool CapturesOnly>
void Board::generatePawnMoves(MoveList& list, int square) {
    // Most pawns have nothing to take; en passant needs a double step just played.
    if (CapturesOnly && enPassantFile == NoEnPassant &&
        (PawnAttacks[sideToMove][square] & colourMask[opponent(sideToMove)]) == 0) {
        return;
    }
    const int rank = rankOf(square);
    const PawnCaptureSquares captures = pawnCaptures(square, sideToMove);
    const int enemy = opponent(sideToMove);
    // The list order: White takes towards the a-file first, Black towards the h-file.
    const int first = sideToMove == White ? captures.towardsA : captures.towardsH;
    const int second = sideToMove == White ? captures.towardsH : captures.towardsA;
    const int forward = sideToMove == White ? 8 : -8;
    if (!CapturesOnly && colours[square + forward] == Empty) {
        addMove(list, square, square + forward, Pawn, false, NoCastling);
        const bool onStartRank = sideToMove == White ? square <= 15 : square >= 48;
        if (onStartRank && colours[square + 2 * forward] == Empty) {
            addMove(list, square, square + 2 * forward, Pawn, false, NoCastling);
        }
    }
    if (first >= 0 && colours[first] == enemy) addMove(list, square, first, Pawn, true, NoCastling);
    if (second >= 0 && colours[second] == enemy) addMove(list, square, second, Pawn, true, NoCastling);
    // A double step just passed the square ahead of the pawn beside it.
    if (rank == (sideToMove == White ? 4 : 3) && enPassantFile != NoEnPassant) {
        if (first >= 0 && fileOf(first) == enPassantFile) addMove(list, square, first, Pawn, true, NoCastling);
        else if (second >= 0 && fileOf(second) == enPassantFile) addMove(list, square, second, Pawn, true, NoCastling);
    }
}

// Rights survive the capture of a rook on its corner; another rook reaching the
// corner later must not revive them, so look for such a capture in the game.
bool Board::cornerCapturedSinceReset(int corner) const {
    for (int ply = 0; ply < historyCount; ++ply) {
        const Move& move = history[ply].move;
        if (move.isCapture && move.to == corner && !history[ply].isNullMove) return true;
    }
    return false;
}

void Board::generateCastling(MoveList& list) {
    const int colour = sideToMove;
    const int home = homeRank(colour);
    const int king = home + 4;
    if (kingSquare[colour] != king) return;
    const auto rookOn = [&](int square) { return colours[square] == colour && pieces[square] == Rook; };
    if ((castlingRights[colour] & KingSide) && rookOn(home + 7) && colours[home + 5] == Empty &&
        colours[home + 6] == Empty && !isAttacked(king, colour) && !isAttacked(home + 5, colour) &&
        !isAttacked(home + 6, colour) && !cornerCapturedSinceReset(home + 7)) {
        addMove(list, king, home + 6, King, false, KingSide);
    }
    if ((castlingRights[colour] & QueenSide) && rookOn(home) && colours[home + 3] == Empty &&
        colours[home + 2] == Empty && colours[home + 1] == Empty && !isAttacked(king, colour) &&
        !isAttacked(home + 3, colour) && !isAttacked(home + 2, colour) && !cornerCapturedSinceReset(home)) {
        addMove(list, king, home + 2, King, false, QueenSide);
    }
}

// Pins, checkers and the squares that check are found once per list. A position whose kings
// stand where no game puts them (the side not to move in check, a king missing) tries every
// move on the board instead.
void Board::prepareLegality() {
    legalityReady = true;
    LegalityInfo& info = legality;
    const int us = sideToMove, them = opponent(us);
    info.king = kingSquare[us];
    info.enemyKing = kingSquare[them];
    const SquareSet occupancy = occupied();
    const SquareSet diagonal = bishopAttacks(info.enemyKing, occupancy);
    const SquareSet straight = rookAttacks(info.enemyKing, occupancy);
    info.checkSquares[Pawn] = PawnAttacks[them][info.enemyKing];
    info.checkSquares[Knight] = KnightAttacks[info.enemyKing];
    info.checkSquares[Bishop] = diagonal;
    info.checkSquares[Rook] = straight;
    info.checkSquares[Queen] = diagonal | straight;
    info.checkSquares[King] = 0;  // a king beside the other king is never legal
    const SquareSet (&own)[6] = pieceMask[us];
    const bool enemyInCheck = ((own[Pawn] & info.checkSquares[Pawn]) | (own[Knight] & info.checkSquares[Knight]) |
                               ((own[Bishop] | own[Queen]) & diagonal) | ((own[Rook] | own[Queen]) & straight) |
                               (own[King] & KingAttacks[info.enemyKing])) != 0;
    info.trialOnly =
        enemyInCheck || own[King] != squareBit(info.king) || pieceMask[them][King] != squareBit(info.enemyKing);
    if (info.trialOnly) return;
    // Out of a single check another piece must take the checker or step between; out of a
    // double check only the king can move.
    const SquareSet checkers = attackersOf(info.king, them, occupancy);
    if (checkers == 0) info.evasions = ~SquareSet{0};
    else if (hasOneSquare(checkers)) info.evasions = checkers | Between[info.king][lowestSquare(checkers)];
    else info.evasions = 0;
    info.pinned = shieldsOf(info.king, them) & colourMask[us];
    info.discoverers = shieldsOf(info.enemyKing, us) & colourMask[us];
}

// The pieces of either colour that stand alone between the king and a slider of the given
// colour on the slider's line.
SquareSet Board::shieldsOf(int king, int sliderColour) const {
    const SquareSet (&slider)[6] = pieceMask[sliderColour];
    const SquareSet occupancy = occupied();
    SquareSet snipers = (StraightRays[king] & (slider[Rook] | slider[Queen])) |
                        (DiagonalRays[king] & (slider[Bishop] | slider[Queen]));
    SquareSet shields = 0;
    while (snipers != 0) {
        const SquareSet between = Between[king][popLowest(snipers)] & occupancy;
        if (hasOneSquare(between)) shields |= between;
    }
    return shields;
}

void Board::addMove(MoveList& list, int from, int to, int piece, bool capture, int castling) {
    if (!legalityReady) prepareLegality();
    if (piece == Pawn && (to < 8 || to >= 56)) {
        for (int promotion : PromotionPieces) addMoveIfLegal(list, from, to, piece, castling, capture, true, promotion);
    } else if (legality.trialOnly || castling != NoCastling || (capture && colours[to] == Empty)) {
        // Castling and en passant move or take a second piece: tried on the board.
        addMoveIfLegal(list, from, to, piece, castling, capture, false, 0);
    } else {
        addOrdinaryMove(list, from, to, piece, capture);
    }
}

void Board::describeMove(Move& move, int from, int to, int piece, int castling, bool capture, bool promotion,
                         int promotionPiece) const {
    move.from = static_cast<std::int8_t>(from);
    move.to = static_cast<std::int8_t>(to);
    move.piece = static_cast<std::int8_t>(piece);
    move.colour = sideToMove;
    move.castling = static_cast<std::int8_t>(castling);
    move.isPromotion = promotion;
    move.promotion = static_cast<std::int8_t>(promotionPiece);
    move.givesCheck = 0;
    if (capture) {
        move.capturedPiece = colours[to] != Empty ? pieces[to] : static_cast<std::int8_t>(Pawn);
        move.capturedColour = colours[to];
        move.isCapture = 1;
        move.orderMark = isAttacked(to, sideToMove) ? 0 : 1;
    } else {
        move.capturedPiece = 0;
        move.capturedColour = colours[to];
        move.isCapture = 0;
        move.orderMark = 0;
    }
}

bool Board::tryOnBoard(const Move& move, bool& givesCheck) {
    makeMove(move);
    const int mover = move.colour;
    const bool legal = !isAttacked(kingSquare[mover], mover);
    givesCheck = legal && isAttacked(kingSquare[sideToMove], sideToMove);
    unmakeMove();
    return legal;
}

void Board::addMoveIfLegal(MoveList& list, int from, int to, int piece, int castling, bool capture,
                           bool promotion, int promotionPiece) {
    assert(list.count < MoveListCapacity);
    Move& move = list.moves[list.count];
    describeMove(move, from, to, piece, castling, capture, promotion, promotionPiece);
    bool check;
    if (tryOnBoard(Move(move), check)) {
        move.givesCheck = check;
        ++list.count;
    }
}

// A move of one piece, no castling, en passant or promotion. The king must step onto a square
// that no enemy piece attacks once it has left its own. Another piece must answer a check and
// must not leave the line on which it shields its king. The move checks when the piece attacks
// the enemy king from its target, or leaves the line on which it shielded that king from an own
// slider; the target filled and the victim gone open no other line, as that king was not in check.
void Board::addOrdinaryMove(MoveList& list, int from, int to, int piece, bool capture) {
    const LegalityInfo& info = legality;
    const SquareSet fromSet = squareBit(from), toSet = squareBit(to);
    const bool legal = piece == King ? attackersOf(to, opponent(sideToMove), occupied() ^ fromSet) == 0
                                     : (info.evasions & toSet) != 0 &&
                                           ((info.pinned & fromSet) == 0 || (Line[info.king][from] & toSet) != 0);
    const bool check = (info.checkSquares[piece] & toSet) != 0 ||
                       ((info.discoverers & fromSet) != 0 && (Line[info.enemyKing][from] & toSet) == 0);
    if constexpr (Verifying) {
        Move trial;
        describeMove(trial, from, to, piece, NoCastling, capture, false, 0);
        bool trialCheck;
        const bool trialLegal = tryOnBoard(trial, trialCheck);
        if (legal != trialLegal) verificationFailed(*this, moveToText(trial).c_str(), "legality differs from the trial");
        if (legal && check != trialCheck) verificationFailed(*this, moveToText(trial).c_str(), "givesCheck differs from the trial");
    }
    if (!legal) return;
    assert(list.count < MoveListCapacity);
    Move& move = list.moves[list.count++];
    describeMove(move, from, to, piece, NoCastling, capture, false, 0);
    move.givesCheck = check;
}

}  // namespace qev
