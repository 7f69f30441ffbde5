#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "board/Move.h"
#include "board/MoveList.h"
#include "board/PrecalculatedMoveGeneration.h"
#include "board/Types.h"

namespace qev {

std::uint64_t randomKey();

struct HistoryEntry {
    std::uint64_t key = 0;            // positionKey before this ply
    std::int8_t castlingBefore = 0;   // mover's rights before this ply
    std::int8_t enPassantBefore = 0;  // enPassantFile before this ply
    Move move;                        // for a null move: all zero but colour
    std::uint8_t isNullMove = 0;
    std::uint8_t isIrreversible = 0;  // pawn move, castling or null move: repetition scans stop here
};

class Board {
public:
    Board();
    virtual ~Board() = default;
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    void reset();
    std::uint64_t positionKey() const;

    std::unique_ptr<MoveList> generateMoves();
    std::unique_ptr<MoveList> generateCaptures();

    void makeMove(const Move& move);
    void unmakeMove();
    void makeNullMove();
    bool isAttacked(int square, int colour);

    // Developer and test input: standard FEN with 4 to 6 fields (move counters ignored).
    // On failure the board is unchanged and the reason is in error.
    bool setFromFen(std::string_view fen, std::string& error);
    std::string toFen() const;

    std::uint64_t pieceKeys[6][2][64];
    std::uint64_t enPassantKeys[9];
    std::uint64_t castlingKeys[4][2];
    std::uint64_t whiteToMoveKey;
    std::unique_ptr<PrecalculatedMoveGeneration> tables;
    std::int8_t enPassantFile;
    std::int8_t pieces[64];
    std::int8_t colours[64];
    std::int8_t kingSquare[2];
    std::int8_t sideToMove;
    int historyCount;
    // Scratch pointers of the list walkers; no state carries over between calls.
    const int* stepList;
    const int* pieceRays[4];
    const int* queenRays[8];
    const int* attackKnightList;
    const int* attackRays[8];
    HistoryEntry history[HistoryCapacity];
    std::int8_t castlingRights[2];

private:
    void addMove(MoveList& list, int from, int to, int piece, bool capture, int castling);
    void addMoveIfLegal(MoveList& list, int from, int to, int piece, int castling, bool capture,
                        bool promotion, int promotionPiece);
    template <bool CapturesOnly>
    std::unique_ptr<MoveList> generate();
    template <bool CapturesOnly>
    void generatePawnMoves(MoveList& list, int square);
    template <bool CapturesOnly>
    void walkSteps(MoveList& list, int square, int piece, const int* targets);
    template <bool CapturesOnly>
    void walkRay(MoveList& list, int square, int piece, const int* ray);
    void generateCastling(MoveList& list);
    bool cornerCapturedSinceReset(int corner) const;
    // Records the ply about to be made from the current position; a null move is irreversible.
    HistoryEntry& pushHistory(const Move& move, bool nullMove);
};

}  // namespace qev
