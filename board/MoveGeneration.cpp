#include <cassert>

#include "board/Board.h"

namespace qev {

std::unique_ptr<MoveList> Board::generateMoves() { return generate<false>(); }

std::unique_ptr<MoveList> Board::generateCaptures() { return generate<true>(); }

template <bool CapturesOnly>
std::unique_ptr<MoveList> Board::generate() {
    auto list = std::make_unique<MoveList>();
    const PrecalculatedMoveGeneration& t = *tables;
    for (int square = 0; square < 64; ++square) {
        if (colours[square] != sideToMove) continue;
        switch (pieces[square]) {
            case Pawn:
                generatePawnMoves<CapturesOnly>(*list, square);
                break;
            case Knight:
                stepList = t.knightTargets[square].data();
                walkSteps<CapturesOnly>(*list, square, Knight, stepList);
                break;
            case Bishop:
                pieceRays[0] = t.northEast[square].data();
                pieceRays[1] = t.southEast[square].data();
                pieceRays[2] = t.southWest[square].data();
                pieceRays[3] = t.northWest[square].data();
                for (const int* ray : pieceRays) walkRay<CapturesOnly>(*list, square, Bishop, ray);
                break;
            case Rook:
                pieceRays[0] = t.north[square].data();
                pieceRays[1] = t.south[square].data();
                pieceRays[2] = t.east[square].data();
                pieceRays[3] = t.west[square].data();
                for (const int* ray : pieceRays) walkRay<CapturesOnly>(*list, square, Rook, ray);
                break;
            case Queen:
                t.allRays(square, queenRays);
                for (const int* ray : queenRays) walkRay<CapturesOnly>(*list, square, Queen, ray);
                break;
            case King:
                stepList = t.kingTargets[square].data();
                walkSteps<CapturesOnly>(*list, square, King, stepList);
                if (!CapturesOnly) generateCastling(*list);
                break;
        }
    }
    return list;
}

template <bool CapturesOnly>
void Board::walkSteps(MoveList& list, int square, int piece, const int* targets) {
    for (; *targets != EndOfList; ++targets) {
        const int to = *targets;
        if (colours[to] == Empty) {
            if (!CapturesOnly) addMove(list, square, to, piece, false, NoCastling);
        } else if (colours[to] != sideToMove) {
            addMove(list, square, to, piece, true, NoCastling);
        }
    }
}

template <bool CapturesOnly>
void Board::walkRay(MoveList& list, int square, int piece, const int* ray) {
    for (; *ray != EndOfList; ++ray) {
        const int to = *ray;
        if (colours[to] == Empty) {
            if (!CapturesOnly) addMove(list, square, to, piece, false, NoCastling);
            continue;
        }
        if (colours[to] != sideToMove) addMove(list, square, to, piece, true, NoCastling);
        return;
    }
}

template <bool CapturesOnly>
void Board::generatePawnMoves(MoveList& list, int square) {
    const int file = fileOf(square), rank = rankOf(square);
    if (sideToMove == White) {
        if (!CapturesOnly && colours[square + 8] == Empty) {
            addMove(list, square, square + 8, Pawn, false, NoCastling);
            if (square <= 15 && colours[square + 16] == Empty) addMove(list, square, square + 16, Pawn, false, NoCastling);
        }
        if (file != 0 && colours[square + 7] == Black) addMove(list, square, square + 7, Pawn, true, NoCastling);
        if (file != 7 && colours[square + 9] == Black) addMove(list, square, square + 9, Pawn, true, NoCastling);
        if (rank == 4 && enPassantFile == file - 1) addMove(list, square, square + 7, Pawn, true, NoCastling);
        else if (rank == 4 && enPassantFile == file + 1) addMove(list, square, square + 9, Pawn, true, NoCastling);
    } else {
        if (!CapturesOnly && colours[square - 8] == Empty) {
            addMove(list, square, square - 8, Pawn, false, NoCastling);
            if (square >= 48 && colours[square - 16] == Empty) addMove(list, square, square - 16, Pawn, false, NoCastling);
        }
        if (file != 7 && colours[square - 7] == White) addMove(list, square, square - 7, Pawn, true, NoCastling);
        if (file != 0 && colours[square - 9] == White) addMove(list, square, square - 9, Pawn, true, NoCastling);
        if (rank == 3 && enPassantFile == file + 1) addMove(list, square, square - 7, Pawn, true, NoCastling);
        else if (rank == 3 && enPassantFile == file - 1) addMove(list, square, square - 9, Pawn, true, NoCastling);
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
    const int home = colour == White ? 0 : 56;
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

void Board::addMove(MoveList& list, int from, int to, int piece, bool capture, int castling) {
    if (piece == Pawn && (to < 8 || to >= 56)) {
        for (int promotion : {Queen, Rook, Bishop, Knight}) addMoveIfLegal(list, from, to, piece, castling, capture, true, promotion);
    } else {
        addMoveIfLegal(list, from, to, piece, castling, capture, false, 0);
    }
}

void Board::addMoveIfLegal(MoveList& list, int from, int to, int piece, int castling, bool capture,
                           bool promotion, int promotionPiece) {
    assert(list.count < MoveListCapacity);
    Move& move = list.moves[list.count];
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
    const Move trial = move;
    makeMove(trial);
    const int mover = trial.colour;
    if (!isAttacked(kingSquare[mover], mover)) {
        move.givesCheck = isAttacked(kingSquare[sideToMove], sideToMove);
        ++list.count;
    }
    unmakeMove();
}

}  // namespace qev
