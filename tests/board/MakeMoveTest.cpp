/*
 * Checks that making a move changes the board as the rules of chess ask and that taking it back
 * restores it. A snapshot taken before a move is compared with one taken after the take-back,
 * first for each generated move of a few positions, then for chosen castling moves. Random games
 * compare the key and square sets, which are updated move by move, with values rebuilt from the
 * squares. The remaining tests look at the history records, en passant, promotion and the attack
 * test. Moves must be taken back in reverse order, because unmakeMove takes no argument and undoes
 * the latest one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "board/Board.h"
#include "support/Boards.h"

namespace qev {
namespace {

using testing::boardFromFen;

// Everything a make/unmake pair must restore (pieces of empty squares carry no meaning).
struct Snapshot {
    std::int8_t colours[64], pieces[64], kings[2], rights[2], enPassant, side;
    int historyCount;
    std::uint64_t key;

    // The scalars are copied in the order they are declared, then the squares are filled in one by
    // one.
    explicit Snapshot(const Board& board)
        : kings{board.kingSquare[0], board.kingSquare[1]},
          rights{board.castlingRights[0], board.castlingRights[1]},
          enPassant(board.enPassantFile),
          side(board.sideToMove),
          historyCount(board.historyCount),
          key(board.positionKey()) {
        for (int square = 0; square < 64; ++square) {
            colours[square] = board.colours[square];
            // An empty square may keep an old piece value after a take-back, so it is stored as 0
            // to keep such leftovers out of the comparison.
            pieces[square] = board.colours[square] == Empty ? 0 : board.pieces[square];
        }
    }
    // Compares field by field, because the struct has padding before historyCount and key whose
    // bytes could differ between equal snapshots. The two memcmp calls are exact, as their
    // elements are one byte each.
    bool operator==(const Snapshot& other) const {
        return std::memcmp(colours, other.colours, 64) == 0 && std::memcmp(pieces, other.pieces, 64) == 0 &&
               kings[0] == other.kings[0] && kings[1] == other.kings[1] && rights[0] == other.rights[0] &&
               rights[1] == other.rights[1] && enPassant == other.enPassant && side == other.side &&
               historyCount == other.historyCount && key == other.key;
    }
};

using testing::play;
using testing::square;

// The positions bring in castling on both wings, checks, and en passant captures by White and by
// Black, where the captured pawn is not on the target square.
TEST(MakeMove, EveryMoveOfTrickyPositionsRoundTrips) {
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6",
        "r3k2r/8/8/8/4Pp2/8/8/R3K2R b KQkq e3",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        auto board = boardFromFen(fen);
        const Snapshot before(*board);
        const auto list = board->generateMoves();
        for (int i = 0; i < list->count; ++i) {
            board->makeMove(list->moves[i]);
            // A position read from FEN starts with no history, so one made move leaves exactly one
            // record.
            EXPECT_EQ(board->historyCount, 1);
            board->unmakeMove();
            EXPECT_TRUE(Snapshot(*board) == before) << moveToText(list->moves[i]);
        }
        // A null move passes the turn but is recorded and taken back like any other. It must clear
        // the en passant file, because the right to capture lasts for one turn; the last two
        // positions start with a file set.
        board->makeNullMove();
        EXPECT_EQ(board->enPassantFile, NoEnPassant);
        EXPECT_EQ(board->history[0].isNullMove, 1);
        EXPECT_EQ(board->history[0].isIrreversible, 1);
        board->unmakeMove();
        EXPECT_TRUE(Snapshot(*board) == before);
    }
}

// The key and the square sets are kept up to date by make and unmake; they must always equal
// what the squares give, along games of random moves, null moves and take-backs.
void expectMaintainedStateMatchesSquares(const Board& board) {
    EXPECT_EQ(board.positionKey(), board.computePositionKey()) << board.toFen();
    for (int colour : {White, Black}) {
        SquareSet colourSet = 0;
        for (int piece = Pawn; piece <= King; ++piece) {
            SquareSet pieceSet = 0;
            for (int square = 0; square < 64; ++square) {
                // The colour is tested along with the piece, since the piece value of an empty
                // square carries no meaning.
                if (board.colours[square] == colour && board.pieces[square] == piece) pieceSet |= squareBit(square);
            }
            EXPECT_EQ(board.pieceMask[colour][piece], pieceSet) << board.toFen();
            colourSet |= pieceSet;
        }
        // The colour's set must be the union of its six piece sets, so a square updated in one of
        // them but not in the other shows up here.
        EXPECT_EQ(board.colourMask[colour], colourSet) << board.toFen();
    }
}

// The seed is fixed and the generator's sequence is set by the C++ standard, so a failure comes
// back on each run.
TEST(MakeMove, MaintainedStateFollowsRandomGames) {
    std::mt19937 random(20240611);
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - -",
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        auto board = boardFromFen(fen);
        for (int game = 0; game < 20; ++game) {
            // Counts the moves really made and lives outside both loops, so a game that ends early
            // is taken back by just that many. The next game then starts from the FEN position
            // again.
            int plies = 0;
            for (; plies < 60; ++plies) {
                const auto list = board->generateMoves();
                // Besides ending the game, this keeps the remainder below from dividing by zero.
                if (list->count == 0) break;
                // Null moves as the search makes them: never in check, where the opponent could take the king.
                const int side = board->sideToMove;
                // About one ply in eight tries a null move. The side passed is the king's own, as
                // isAttacked looks for attackers of the other colour.
                if (random() % 8 == 0 && !board->isAttacked(board->kingSquare[side], side)) board->makeNullMove();
                else board->makeMove(list->moves[random() % list->count]);
                expectMaintainedStateMatchesSquares(*board);
            }
            for (; plies > 0; --plies) {
                board->unmakeMove();
                expectMaintainedStateMatchesSquares(*board);
            }
        }
    }
}

// Each record holds the state before its move: the first has the initial key and no en passant
// file, the second has file 4, left by e2e4. That file is set although no black pawn stands where
// it could capture on e3.
TEST(MakeMove, HistoryRecordsAndEnPassantState) {
    Board board;
    const std::uint64_t initialKey = board.positionKey();
    play(board, "e2e4");
    EXPECT_EQ(board.enPassantFile, 4);
    EXPECT_EQ(board.sideToMove, Black);
    EXPECT_EQ(board.historyCount, 1);
    EXPECT_EQ(board.history[0].castlingBefore, 3);
    EXPECT_EQ(board.history[0].enPassantBefore, NoEnPassant);
    EXPECT_EQ(board.history[0].isIrreversible, 1);
    EXPECT_EQ(board.history[0].key, initialKey);
    play(board, "g8f6");
    EXPECT_EQ(board.enPassantFile, NoEnPassant);
    EXPECT_EQ(board.history[1].enPassantBefore, 4);
    EXPECT_EQ(board.history[1].isIrreversible, 0);
    board.unmakeMove();
    board.unmakeMove();
    EXPECT_EQ(board.toFen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    EXPECT_EQ(board.positionKey(), initialKey);
}

// With 1 for king side and 2 for queen side, a rook leaving h1 turns 3 into 2 and one leaving a1
// turns it into 1. A king move or castling clears both.
TEST(MakeMove, CastlingRightsAndRookMoves) {
    struct Case {
        const char* move;
        int rightsAfter;
    };
    for (const Case c : {Case{"h1g1", 2}, Case{"e1f1", 0}, Case{"e1g1", 0}, Case{"a1b1", 1}}) {
        auto board = boardFromFen("4k3/8/8/8/8/8/8/R3K2R w KQ -");
        const Snapshot before(*board);
        play(*board, c.move);
        EXPECT_EQ(board->castlingRights[White], c.rightsAfter) << c.move;
        board->unmakeMove();
        EXPECT_TRUE(Snapshot(*board) == before) << c.move;
    }
    auto board = boardFromFen("4k3/8/8/8/8/8/8/R3K2R w KQ -");
    play(*board, "e1g1");
    EXPECT_EQ(board->colours[square("g1")], White);
    EXPECT_EQ(board->pieces[square("g1")], King);
    // Castling is given as the king's move alone, so the rook's step from h1 to f1 has to come
    // from makeMove.
    EXPECT_EQ(board->colours[square("f1")], White);
    EXPECT_EQ(board->pieces[square("f1")], Rook);
    EXPECT_EQ(board->colours[square("h1")], Empty);
    // The flag is also set for e2e4 and for null moves, but not for a knight move or, below, for a
    // rook's capture, so a clear flag does not mean that nothing was taken.
    EXPECT_EQ(board->history[0].isIrreversible, 1);

    // Capturing a rook on its corner leaves the owner's rights alone.
    board = boardFromFen("r3k2r/8/8/8/8/8/8/4K2R w kq -");
    play(*board, "h1h8");
    EXPECT_EQ(board->castlingRights[Black], 3);
    EXPECT_EQ(board->history[0].isIrreversible, 0);  // a capture by a piece
}

TEST(MakeMove, EnPassantAndPromotion) {
    auto board = boardFromFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6");
    play(*board, "e5d6");
    EXPECT_EQ(board->colours[square("d6")], White);
    // The captured pawn stands on d5, beside the capturing pawn's start and not on its target d6,
    // so it must be removed there and put back there.
    EXPECT_EQ(board->colours[square("d5")], Empty);
    EXPECT_EQ(board->colours[square("e5")], Empty);
    board->unmakeMove();
    EXPECT_EQ(board->colours[square("d5")], Black);
    EXPECT_EQ(board->pieces[square("d5")], Pawn);
    EXPECT_EQ(board->colours[square("e5")], White);
    EXPECT_EQ(board->colours[square("d6")], Empty);

    board = boardFromFen("7k/4P3/8/8/8/8/8/4K3 w - -");
    play(*board, "e7e8N");
    EXPECT_EQ(board->pieces[square("e8")], Knight);
    board->unmakeMove();
    // The take-back must return a pawn to e7, not the knight that stood on e8.
    EXPECT_EQ(board->pieces[square("e7")], Pawn);
    EXPECT_EQ(board->colours[square("e7")], White);
}

TEST(MakeMove, AttackTest) {
    struct Case {
        const char* fen;
        const char* square;
        int colour;  // the side asking: attacked by the other one
        bool attacked;
    };
    // Each square asked about is empty, so attacks must be found without a piece to capture. The
    // rows cover pawn diagonals in both directions and from the edge file, the square straight
    // ahead of a pawn, knight steps, open and blocked lines, and the king's reach of one square.
    const Case cases[] = {
        {"7k/8/8/8/4P3/8/8/K7 w - -", "d5", Black, true},
        {"7k/8/8/8/4P3/8/8/K7 w - -", "f5", Black, true},
        {"7k/8/8/8/4P3/8/8/K7 w - -", "e5", Black, false},
        {"7k/8/8/4p3/8/8/8/K7 w - -", "d4", White, true},
        {"7k/8/8/4p3/8/8/8/K7 w - -", "f4", White, true},
        {"7k/8/8/8/8/8/P7/7K w - -", "b3", Black, true},
        {"7k/8/8/8/8/8/8/2N4K w - -", "a2", Black, true},
        {"7k/8/8/8/8/8/8/1N5K w - -", "a2", Black, false},
        {"7k/8/8/8/8/8/8/R1n4K w - -", "d1", Black, false},  // the rook is blocked
        {"7k/8/8/8/8/8/8/R2b3K w - -", "e1", Black, false},
        {"7k/8/8/8/8/8/8/R6K w - -", "a8", Black, true},
        {"7k/8/8/8/8/8/8/R6K w - -", "a8", White, false},     // only the other side counts
        {"7k/8/8/8/8/8/8/K7 w - -", "b2", Black, true},
        {"7k/8/8/8/8/8/8/K7 w - -", "c3", Black, false},
        {"6k1/8/8/8/8/8/8/B6K w - -", "g7", Black, true},
    };
    for (const Case& c : cases) {
        auto board = boardFromFen(c.fen);
        // The asking colour comes from the row and not from the side to move: the rook on a1
        // attacks a8 when Black asks, but not when White does.
        EXPECT_EQ(board->isAttacked(square(c.square), c.colour), c.attacked) << c.fen << " " << c.square;
    }
}

}  // namespace
}  // namespace qev
