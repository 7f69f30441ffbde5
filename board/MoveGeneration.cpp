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
    generateMoves(*list);
    return list;
}

std::unique_ptr<MoveList> Board::generateCaptures() {
    auto list = std::make_unique<MoveList>();
    generateCaptures(*list);
    return list;
}

// Pins and checks are found at the first candidate: a quiescence node often has none.
void Board::generateMoves(MoveList& list) {
    list.count = 0;
    legalityReady = false;
    generate<MoveKinds::All>(list);
}

void Board::generateCaptures(MoveList& list) {
    list.count = 0;
    legalityReady = false;
    generate<MoveKinds::Captures>(list);
}

const Board::LegalityInfo& Board::findLegality() {
    prepareLegality();
    return legality;
}

void Board::addCaptures(MoveList& list, const LegalityInfo& info, bool withPromotions) {
    legality = info;
    legalityReady = true;
    markCaptures = false;
    if (withPromotions) generateStage<MoveKinds::Noisy>(list);
    else generateStage<MoveKinds::StageCaptures>(list);
    markCaptures = true;
}

void Board::addCaptures(MoveList& list) {
    legalityReady = false;
    markCaptures = false;
    generateStage<MoveKinds::StageCaptures>(list);
    markCaptures = true;
}

void Board::addQuietMoves(MoveList& list, const LegalityInfo& info) {
    legality = info;
    legalityReady = true;
    generateStage<MoveKinds::Quiet>(list);
}

template <Board::MoveKinds Kinds>
void Board::generate(MoveList& list) {
    const PrecalculatedMoveGeneration& t = *tables;
    // The own pieces in increasing square order, as a walk over the board meets them.
    for (SquareSet own = colourMask[sideToMove]; own != 0;) {
        const int square = popLowest(own);
        switch (pieces[square]) {
            case Pawn:
                generatePawnMoves<Kinds>(list, square);
                break;
            case Knight:
                walkSteps<Kinds>(list, square, Knight, KnightAttacks[square], t.knightTargets[square].data());
                break;
            case Bishop:
                walkRays<Kinds, BishopDirections>(list, square, Bishop);
                break;
            case Rook:
                walkRays<Kinds, RookDirections>(list, square, Rook);
                break;
            case Queen:
                walkRays<Kinds, QueenDirections>(list, square, Queen);
                break;
            case King:
                walkSteps<Kinds>(list, square, King, KingAttacks[square], t.kingTargets[square].data());
                if (Kinds == MoveKinds::All) generateCastling(list);
                break;
        }
    }
}

// The step lists keep their fixed order; the set of targets only skips a piece with nothing to take.
template <Board::MoveKinds Kinds>
void Board::walkSteps(MoveList& list, int square, int piece, SquareSet reach, const int* targets) {
    constexpr bool capturesOnly = Kinds == MoveKinds::Captures;
    if (capturesOnly && (reach & colourMask[opponent(sideToMove)]) == 0) return;
    for (; *targets != EndOfList; ++targets) {
        const int to = *targets;
        if (colours[to] == Empty) {
            if (!capturesOnly) addMove(list, square, to, piece, false, NoCastling);
        } else if (colours[to] != sideToMove) {
            addMove(list, square, to, piece, true, NoCastling);
        }
    }
}

// Each ray's squares nearest first, up to an enemy piece to take or short of an own one.
template <Board::MoveKinds Kinds, const auto& Directions>
void Board::walkRays(MoveList& list, int square, int piece) {
    const SquareSet enemies = colourMask[opponent(sideToMove)];
    const SquareSet allowed = Kinds == MoveKinds::Captures ? enemies : ~colourMask[sideToMove];
    const SquareSet occupancy = occupied();
    for (const int direction : Directions) {
        SquareSet targets = rayAttacks(direction, square, occupancy) & allowed;
        while (targets != 0) {
            const int to = squaresets::isUpward(direction) ? popLowest(targets) : popHighest(targets);
            addMove(list, square, to, piece, (enemies & squareBit(to)) != 0, NoCastling);
        }
    }
}

SquareSet Board::legalTargets(int square, SquareSet targets) {
    if (!legalityReady) prepareLegality();
    if (legality.trialOnly) return targets;
    targets &= legality.evasions;
    if ((legality.pinned & squareBit(square)) != 0) targets &= Line[legality.king][square];
    return targets;
}

template <Board::MoveKinds Kinds>
void Board::generateStage(MoveList& list) {
    constexpr bool quiet = Kinds == MoveKinds::Quiet;
    const int us = sideToMove;
    const SquareSet occupancy = occupied();
    const SquareSet wanted = quiet ? ~occupancy : colourMask[opponent(us)];
    const SquareSet (&own)[6] = pieceMask[us];
    const auto addAll = [&](int square, int piece, SquareSet targets) {
        if (targets == 0) return;
        // The king's targets are tested one by one, as its own square no longer blocks.
        if (piece != King) targets = legalTargets(square, targets);
        while (targets != 0) addMove(list, square, popLowest(targets), piece, !quiet, NoCastling);
    };
    for (SquareSet pawns = own[Pawn]; pawns != 0;) generatePawnMoves<Kinds>(list, popLowest(pawns));
    for (SquareSet set = own[Knight]; set != 0;) {
        const int square = popLowest(set);
        addAll(square, Knight, KnightAttacks[square] & wanted);
    }
    for (SquareSet set = own[Bishop]; set != 0;) {
        const int square = popLowest(set);
        addAll(square, Bishop, bishopAttacks(square, occupancy) & wanted);
    }
    for (SquareSet set = own[Rook]; set != 0;) {
        const int square = popLowest(set);
        addAll(square, Rook, rookAttacks(square, occupancy) & wanted);
    }
    for (SquareSet set = own[Queen]; set != 0;) {
        const int square = popLowest(set);
        addAll(square, Queen, (bishopAttacks(square, occupancy) | rookAttacks(square, occupancy)) & wanted);
    }
    for (SquareSet set = own[King]; set != 0;) {
        const int square = popLowest(set);
        addAll(square, King, KingAttacks[square] & wanted);
    }
    if (quiet) generateCastling(list);
}

// Inlined into each walk, as the compiler did before the stages made more of them.
template <Board::MoveKinds Kinds>
[[gnu::always_inline]] inline void Board::generatePawnMoves(MoveList& list, int square) {
    const int forward = sideToMove == White ? 8 : -8;
    const bool promotes = square + forward < 8 || square + forward >= 56;
    constexpr bool takes = Kinds != MoveKinds::Quiet;
    // Steps forward: every one, only the promotions, or only the others.
    const bool steps = Kinds == MoveKinds::All || (Kinds == MoveKinds::Noisy && promotes) ||
                       (Kinds == MoveKinds::Quiet && !promotes);
    // Most pawns have nothing to take; en passant needs a double step just played.
    if (!steps && enPassantFile == NoEnPassant &&
        (PawnAttacks[sideToMove][square] & colourMask[opponent(sideToMove)]) == 0) {
        return;
    }
    const int rank = rankOf(square);
    const PawnCaptureSquares captures = pawnCaptures(square, sideToMove);
    const int enemy = opponent(sideToMove);
    // The list order: White takes towards the a-file first, Black towards the h-file.
    const int first = sideToMove == White ? captures.towardsA : captures.towardsH;
    const int second = sideToMove == White ? captures.towardsH : captures.towardsA;
    if (steps && colours[square + forward] == Empty) {
        addMove(list, square, square + forward, Pawn, false, NoCastling);
        const bool onStartRank = sideToMove == White ? square <= 15 : square >= 48;
        if (Kinds != MoveKinds::Noisy && onStartRank && colours[square + 2 * forward] == Empty) {
            addMove(list, square, square + 2 * forward, Pawn, false, NoCastling);
        }
    }
    if (!takes) return;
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

bool Board::castlingAllowed(int castling) const {
    const int colour = sideToMove;
    const int home = homeRank(colour);
    const int king = home + 4;
    if (kingSquare[colour] != king || (castlingRights[colour] & castling) == 0) return false;
    const auto rookOn = [&](int square) { return colours[square] == colour && pieces[square] == Rook; };
    if (castling == KingSide) {
        return rookOn(home + 7) && colours[home + 5] == Empty && colours[home + 6] == Empty && !isAttacked(king, colour) &&
               !isAttacked(home + 5, colour) && !isAttacked(home + 6, colour) && !cornerCapturedSinceReset(home + 7);
    }
    return rookOn(home) && colours[home + 3] == Empty && colours[home + 2] == Empty && colours[home + 1] == Empty &&
           !isAttacked(king, colour) && !isAttacked(home + 3, colour) && !isAttacked(home + 2, colour) &&
           !cornerCapturedSinceReset(home);
}

void Board::generateCastling(MoveList& list) {
    const int king = homeRank(sideToMove) + 4;
    if (kingSquare[sideToMove] != king || castlingRights[sideToMove] == 0) return;
    if (castlingAllowed(KingSide)) addMove(list, king, king + 2, King, false, KingSide);
    if (castlingAllowed(QueenSide)) addMove(list, king, king - 2, King, false, QueenSide);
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
    assert(list.count + 4 <= MoveListCapacity);
    // Promotions, castling and en passant change or move a second piece, and a position no game
    // reaches is tried on the board: all of them rare, so kept out of the ordinary move's way.
    if (legality.trialOnly || castling != NoCastling ||
        (piece == Pawn && (to < 8 || to >= 56 || (capture && colours[to] == Empty)))) {
        addSpecialMove(list, from, to, piece, capture, castling);
    } else {
        addOrdinaryMove(list, from, to, piece, capture);
    }
}

void Board::addSpecialMove(MoveList& list, int from, int to, int piece, bool capture, int castling) {
    if (piece == Pawn && (to < 8 || to >= 56)) {
        if (legality.trialOnly) {
            for (int promotion : PromotionPieces) addMoveIfLegal(list, from, to, piece, castling, capture, true, promotion);
        } else {
            addPromotions(list, from, to, capture);
        }
    } else if (legality.trialOnly) {
        addMoveIfLegal(list, from, to, piece, castling, capture, false, 0);
    } else if (castling != NoCastling) {
        // Castling's conditions include the attack tests: it is legal once generated.
        Move& move = list.moves[list.count++];
        describeMove(move, from, to, piece, castling, false, false, 0);
        setCastlingCheck(move);
    } else {
        Move& move = list.moves[list.count];
        describeMove(move, from, to, piece, NoCastling, true, false, 0);
        if (enPassantLegal(move)) ++list.count;
    }
}

[[gnu::always_inline]] inline void Board::describeMove(Move& move, int from, int to, int piece, int castling,
                                                      bool capture, bool promotion, int promotionPiece) const {
    move.from = static_cast<std::int8_t>(from);
    move.to = static_cast<std::int8_t>(to);
    move.piece = static_cast<std::int8_t>(piece);
    move.colour = sideToMove;
    move.castling = static_cast<std::int8_t>(castling);
    move.isPromotion = promotion;
    move.promotion = static_cast<std::int8_t>(promotionPiece);
    move.givesCheck = 0;
    move.orderMark = 0;
    if (capture) {
        move.capturedPiece = colours[to] != Empty ? pieces[to] : static_cast<std::int8_t>(Pawn);
        move.capturedColour = colours[to];
        move.isCapture = 1;
        if (markCaptures) move.orderMark = isAttacked(to, sideToMove) ? 0 : 1;
    } else {
        move.capturedPiece = 0;
        move.capturedColour = colours[to];
        move.isCapture = 0;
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

void Board::verifyByTrial(const Move& move, bool legal, bool check) {
    if constexpr (Verifying) {
        bool trialCheck;
        const bool trialLegal = tryOnBoard(move, trialCheck);
        if (legal != trialLegal) verificationFailed(*this, moveToText(move).c_str(), "legality differs from the trial");
        if (legal && check != trialCheck) verificationFailed(*this, moveToText(move).c_str(), "givesCheck differs from the trial");
    }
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

// The king must step onto a square that no enemy piece attacks once it has left its own.
// Another piece must answer a check and must not leave the line on which it shields its king.
bool Board::ordinaryLegal(int from, int to, int piece) const {
    const LegalityInfo& info = legality;
    const SquareSet fromSet = squareBit(from), toSet = squareBit(to);
    return piece == King ? attackersOf(to, opponent(sideToMove), occupied() ^ fromSet) == 0
                         : (info.evasions & toSet) != 0 &&
                               ((info.pinned & fromSet) == 0 || (Line[info.king][from] & toSet) != 0);
}

// The move checks when the piece attacks the enemy king from its target, or leaves the line on
// which it shielded that king from an own slider; the target filled and the victim gone open no
// other line, as that king was not in check.
bool Board::ordinaryChecks(int from, int to, int piece) const {
    const LegalityInfo& info = legality;
    return (info.checkSquares[piece] & squareBit(to)) != 0 ||
           ((info.discoverers & squareBit(from)) != 0 && (Line[info.enemyKing][from] & squareBit(to)) == 0);
}

// As an ordinary move, but the new piece attacks from a board without the pawn, which may have
// stood on its line to the enemy king.
bool Board::promotionChecks(int from, int to, int promotionPiece) const {
    const SquareSet occupancy = occupied() ^ squareBit(from);
    SquareSet attacks = 0;
    switch (promotionPiece) {
        case Knight: attacks = KnightAttacks[to]; break;
        case Bishop: attacks = bishopAttacks(to, occupancy); break;
        case Rook: attacks = rookAttacks(to, occupancy); break;
        default: attacks = bishopAttacks(to, occupancy) | rookAttacks(to, occupancy); break;
    }
    return (attacks & squareBit(legality.enemyKing)) != 0 ||
           ((legality.discoverers & squareBit(from)) != 0 && (Line[legality.enemyKing][from] & squareBit(to)) == 0);
}

// En passant empties two squares and fills a third: the lines through all three are looked at
// on the board after it. The victim is the only attacker the capture removes.
bool Board::enPassantLegal(Move& move) {
    const int us = sideToMove, them = opponent(us);
    const SquareSet victim = squareBit(enPassantVictim(move));
    const SquareSet after = (occupied() ^ squareBit(move.from) ^ victim) | squareBit(move.to);
    const bool legal = (attackersOf(legality.king, them, after) & ~victim) == 0;
    const SquareSet (&own)[6] = pieceMask[us];
    const int enemyKing = legality.enemyKing;
    move.givesCheck = legal && ((PawnAttacks[us][move.to] & squareBit(enemyKing)) != 0 ||
                                (bishopAttacks(enemyKing, after) & (own[Bishop] | own[Queen])) != 0 ||
                                (rookAttacks(enemyKing, after) & (own[Rook] | own[Queen])) != 0);
    verifyByTrial(move, legal, move.givesCheck);
    return legal;
}

// Only the rook can check: the king leaves a corner-side square whose other lines run off the
// board, and on the home rank the rook stands between it and anything it uncovered.
void Board::setCastlingCheck(Move& move) {
    const RookMove rook = castlingRook(sideToMove, move.castling);
    const SquareSet after =
        occupied() ^ squareBit(move.from) ^ squareBit(move.to) ^ squareBit(rook.from) ^ squareBit(rook.to);
    move.givesCheck = (rookAttacks(rook.to, after) & squareBit(legality.enemyKing)) != 0;
    verifyByTrial(move, true, move.givesCheck);
}

// The four promotions share the pawn's legality; each piece checks in its own way.
void Board::addPromotions(MoveList& list, int from, int to, bool capture) {
    const bool legal = ordinaryLegal(from, to, Pawn);
    for (int promotion : PromotionPieces) {
        Move& move = list.moves[list.count];
        describeMove(move, from, to, Pawn, NoCastling, capture, true, promotion);
        move.givesCheck = legal && promotionChecks(from, to, promotion);
        verifyByTrial(move, legal, move.givesCheck);
        if (legal) ++list.count;
    }
}

// A move of one piece, no castling, en passant or promotion.
void Board::addOrdinaryMove(MoveList& list, int from, int to, int piece, bool capture) {
    const bool legal = ordinaryLegal(from, to, piece);
    const bool check = ordinaryChecks(from, to, piece);
    if constexpr (Verifying) {
        Move trial;
        describeMove(trial, from, to, piece, NoCastling, capture, false, 0);
        verifyByTrial(trial, legal, check);
    }
    if (!legal) return;
    assert(list.count < MoveListCapacity);
    Move& move = list.moves[list.count++];
    describeMove(move, from, to, piece, NoCastling, capture, false, 0);
    move.givesCheck = check;
}

Move Board::legalMove(const Move& move) { return legalMove(move, findLegality()); }

Move Board::legalMove(const Move& move, const LegalityInfo& info) {
    const int from = move.from, to = move.to, us = sideToMove;
    if (from < 0 || from > 63 || to < 0 || to > 63 || from == to) return Move();
    if (colours[from] != us || colours[to] == us) return Move();
    // Positions no game reaches: the generator's trials decide.
    if (info.trialOnly) return findLegalMove(*this, move);
    legality = info;
    legalityReady = true;
    const int piece = pieces[from];
    const bool capture = colours[to] != Empty;
    const SquareSet toSet = squareBit(to);
    const bool lastRank = to < 8 || to >= 56;
    Move found;
    if (piece == Pawn) {
        // A pawn reaching the last rank always promotes, to one of the four pieces.
        if (lastRank != (move.isPromotion != 0)) return Move();
        if (lastRank && (move.promotion < Knight || move.promotion > Queen)) return Move();
        const int forward = us == White ? 8 : -8;
        const bool onStartRank = us == White ? from <= 15 : from >= 48;
        if ((PawnAttacks[us][from] & toSet) != 0 && !capture) {
            const bool enPassant = rankOf(from) == (us == White ? 4 : 3) && fileOf(to) == enPassantFile;
            if (!enPassant) return Move();
            describeMove(found, from, to, Pawn, NoCastling, true, false, 0);
            return enPassantLegal(found) ? found : Move();
        }
        const bool reaches = (PawnAttacks[us][from] & toSet) != 0 || (to == from + forward && !capture) ||
                             (to == from + 2 * forward && onStartRank && colours[from + forward] == Empty && !capture);
        if (!reaches || !ordinaryLegal(from, to, Pawn)) return Move();
        if (lastRank) {
            describeMove(found, from, to, Pawn, NoCastling, capture, true, move.promotion);
            found.givesCheck = promotionChecks(from, to, move.promotion);
            verifyByTrial(found, true, found.givesCheck);
            return found;
        }
    } else {
        if (move.isPromotion) return Move();
        const SquareSet occupancy = occupied();
        SquareSet reach = 0;
        switch (piece) {
            case Knight: reach = KnightAttacks[from]; break;
            case Bishop: reach = bishopAttacks(from, occupancy); break;
            case Rook: reach = rookAttacks(from, occupancy); break;
            case Queen: reach = bishopAttacks(from, occupancy) | rookAttacks(from, occupancy); break;
            default: reach = KingAttacks[from]; break;
        }
        if ((reach & toSet) == 0) {
            // Two squares along the home rank from the king's square is castling, and only that.
            const int castling = piece != King || from != homeRank(us) + 4 ? NoCastling
                                 : to == from + 2                         ? KingSide
                                 : to == from - 2                         ? QueenSide
                                                                          : NoCastling;
            if (castling == NoCastling || !castlingAllowed(castling)) return Move();
            describeMove(found, from, to, King, castling, false, false, 0);
            setCastlingCheck(found);
            return found;
        }
        if (!ordinaryLegal(from, to, piece)) return Move();
    }
    describeMove(found, from, to, piece, NoCastling, capture, false, 0);
    found.givesCheck = ordinaryChecks(from, to, piece);
    verifyByTrial(found, true, found.givesCheck);
    return found;
}

}  // namespace qev
