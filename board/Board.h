#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "board/Move.h"
#include "board/MoveList.h"
#include "board/PrecalculatedMoveGeneration.h"
#include "board/SquareSets.h"
#include "board/Types.h"

namespace qev {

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
    // The same keys, position and game history, with tables of its own; draws nothing from the
    // generator, so a search thread's copy leaves the process-wide stream as it was.
    explicit Board(const Board& other);
    virtual ~Board() = default;
    Board& operator=(const Board&) = delete;
    // Takes over the keys, position and game history of another board.
    void copyPosition(const Board& other);

    // The starting position with White to move and an empty game history. It also reseeds the
    // process-wide generator from the clock, so a caller that wants repeatable tie-breaks seeds
    // it after the reset.
    void reset();
    // The key kept up to date by make and unmake; computePositionKey is its definition.
    std::uint64_t positionKey() const { return currentKey; }
    std::uint64_t computePositionKey() const;
    // Rebuilds the key and the square sets from the square arrays. Whoever writes the
    // position other than through make and unmake (sideToMove, squares, rights) calls it.
    void refresh();

    std::unique_ptr<MoveList> generateMoves();
    std::unique_ptr<MoveList> generateCaptures();
    // The same lists written into one the caller holds, which saves an allocation per node.
    void generateMoves(MoveList& list);
    void generateCaptures(MoveList& list);

    // What makes most candidates legal or checking without playing them, found once per position.
    struct LegalityInfo {
        bool trialOnly;         // the opponent's king already attacked, or a king missing: try every move
        int king, enemyKing;
        SquareSet evasions;     // where a piece other than the king must go: anywhere, or onto a checker's line
        SquareSet pinned;       // own pieces that alone shield the own king from a slider
        SquareSet discoverers;  // own pieces that alone shield the enemy king from an own slider
        SquareSet checkSquares[6];  // where each kind of own piece would attack the enemy king
    };
    // The current position's: the strong search keeps a copy for its node, as the searches of
    // its children overwrite the board's own.
    const LegalityInfo& findLegality();
    // Moves of one kind added after those already in the list, for the strong search's stages,
    // with the legality info of the current position: the captures (every promotion too when
    // withPromotions is set), or the quiet moves, castling included. Their orderMark is 0, as
    // only the designed order reads it; every other field is as generateMoves gives it.
    void addCaptures(MoveList& list, const LegalityInfo& info, bool withPromotions);
    // The captures, the pins and checks found at the first one: for a node with no other stage.
    void addCaptures(MoveList& list);
    void addQuietMoves(MoveList& list, const LegalityInfo& info);
    // The move of generateMoves that is the same move as the one given (sameMove), with all its
    // fields as generated; the all-zero move when there is none. The move given may come from
    // anywhere (another position's table slot or killer), with any fields. Generates nothing
    // but in a position that needs trial moves.
    Move legalMove(const Move& move);
    Move legalMove(const Move& move, const LegalityInfo& info);

    void makeMove(const Move& move);
    void unmakeMove();
    void makeNullMove();
    bool isAttacked(int square, int colour) const;
    // The pieces of a colour that attack a square, with the given squares occupied.
    SquareSet attackersOf(int square, int colour, SquareSet occupied) const;
    SquareSet occupied() const { return colourMask[White] | colourMask[Black]; }

    // Standard FEN with 4 to 6 fields; missing move counters read as 0 and 1.
    // On failure the board is unchanged and the reason is in error.
    bool setFromFen(std::string_view fen, std::string& error);
    // The four fields of the position; with the move counters, all six, counted on from the
    // counters the game's history started with.
    std::string toFen(bool withMoveCounters = false) const;
    // Plies since the last capture or pawn move, and the number of the move to be played.
    int halfmoveClock() const;
    int fullmoveNumber() const;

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
    HistoryEntry history[HistoryCapacity];
    std::int8_t castlingRights[2];
    // The move counters of the position the history starts from (a FEN's, or 0 and 1); no rule
    // of play reads them.
    int startHalfmoveClock = 0;
    int startFullmoveNumber = 1;
    // Redundant views of pieces and colours, kept in step by the make/unmake primitives:
    // the squares of each colour, and of each colour's pieces by kind.
    SquareSet colourMask[2];
    SquareSet pieceMask[2][6];
    std::uint64_t currentKey;

private:
    // The moves a generation pass adds: All and Captures are the designed lists, in their fixed
    // order. The strong stages order their moves by score, so they walk sets in any order: the
    // captures, or Noisy (captures and promotions) and Quiet (the rest), which split All.
    enum class MoveKinds : std::uint8_t { All, Captures, StageCaptures, Noisy, Quiet };

    // The primitives every position change goes through; an emptied square keeps its stale piece code.
    void putPiece(int square, int piece, int colour);
    void removePiece(int square);
    void movePiece(int from, int to);
    void setCastlingRights(int colour, int rights);
    void setEnPassantFile(int file);
    bool attackedBy(int square, int attacker) const;
    // The square walk that defines the attack test; the verification build checks the fast one against it.
    bool isAttackedByWalk(int square, int colour) const;
    // Debug builds check after every make and unmake that kingSquare names both kings.
    bool kingsInPlace() const {
        return colours[kingSquare[White]] == White && pieces[kingSquare[White]] == King &&
               colours[kingSquare[Black]] == Black && pieces[kingSquare[Black]] == King;
    }
    void placeSquares(const std::int8_t (&newPieces)[64], const std::int8_t (&newColours)[64], int side);
    void verifyMaintained(const char* after) const;

    void addMove(MoveList& list, int from, int to, int piece, bool capture, int castling);
    void addMoveIfLegal(MoveList& list, int from, int to, int piece, int castling, bool capture,
                        bool promotion, int promotionPiece);
    void addOrdinaryMove(MoveList& list, int from, int to, int piece, bool capture);
    [[gnu::noinline]] void addSpecialMove(MoveList& list, int from, int to, int piece, bool capture, int castling);
    void addPromotions(MoveList& list, int from, int to, bool capture);
    // Every field but givesCheck, as the position before the move gives them.
    void describeMove(Move& move, int from, int to, int piece, int castling, bool capture, bool promotion,
                      int promotionPiece) const;
    // Plays the move and takes it back: legal when the mover's king is then safe.
    bool tryOnBoard(const Move& move, bool& givesCheck);
    // The answers of the pins and check squares for a move of one piece (no castling, en
    // passant or promotion), and for the moves that move or take a second piece or change one:
    // for those the move is described, and givesCheck set when it is legal.
    bool ordinaryLegal(int from, int to, int piece) const;
    bool ordinaryChecks(int from, int to, int piece) const;
    bool promotionChecks(int from, int to, int promotionPiece) const;
    bool enPassantLegal(Move& move);
    void setCastlingCheck(Move& move);
    // The verification build's trial of a shortcut's answer.
    void verifyByTrial(const Move& move, bool legal, bool check);
    void prepareLegality();
    SquareSet shieldsOf(int king, int sliderColour) const;
    template <MoveKinds Kinds>
    void generate(MoveList& list);
    template <MoveKinds Kinds>
    void generateStage(MoveList& list);
    // The targets of the piece on the square that can be legal: on a checker's line, and on
    // the line of its pin.
    SquareSet legalTargets(int square, SquareSet targets);
    template <MoveKinds Kinds>
    void generatePawnMoves(MoveList& list, int square);
    template <MoveKinds Kinds>
    void walkSteps(MoveList& list, int square, int piece, SquareSet reach, const int* targets);
    template <MoveKinds Kinds, const auto& Directions>
    void walkRays(MoveList& list, int square, int piece);
    void generateCastling(MoveList& list);
    // Whether the rules allow castling to that side here; allowed is legal.
    bool castlingAllowed(int castling) const;
    bool cornerCapturedSinceReset(int corner) const;
    // Records the ply about to be made from the current position; a null move is irreversible.
    HistoryEntry& pushHistory(const Move& move, bool nullMove);

    LegalityInfo legality;
    bool legalityReady = false;
    // Captures get their designed orderMark; the strong stages leave it 0.
    bool markCaptures = true;
};

}  // namespace qev
