/*
 * Writes a move in standard algebraic notation, and reads one by writing out the legal moves in
 * turn until one gives the same text. Both directions share one writer that leaves out the check
 * sign. The sign is found by playing the move on the board and taking it back.
 */
#include "board/San.h"

#include "board/Board.h"

namespace qev {

namespace {

// Indexed by piece number, so the letters must keep the order of the piece constants.
constexpr char PieceLetters[] = "PNBRQK";

bool inCheck(const Board& board) {
    const int side = board.sideToMove;
    return board.isAttacked(board.kingSquare[side], side);
}

// The move without its check sign.
std::string plainSan(const Move& move, const MoveList& legal) {
    if (move.castling != NoCastling) return move.castling == KingSide ? "O-O" : "O-O-O";
    std::string text;
    if (move.piece == Pawn) {
        if (move.isCapture) text += fileText(move.from)[0];
    } else {
        text += PieceLetters[move.piece];
        // Another piece of the kind that can go there asks for the file, the rank, or both.
        bool other = false, sameFile = false, sameRank = false;
        for (int i = 0; i < legal.count; ++i) {
            const Move& rival = legal.moves[i];
            // The list holds legal moves only, so a pinned piece that cannot go there asks for
            // nothing.
            if (rival.piece != move.piece || rival.to != move.to || rival.from == move.from) continue;
            other = true;
            sameFile = sameFile || fileOf(rival.from) == fileOf(move.from);
            sameRank = sameRank || rankOf(rival.from) == rankOf(move.from);
        }
        // Knights on b1 and f3 give Nbd2; rooks on a1 and a5 give R1a3. A queen on h4 with others
        // on e4 and h1 needs both: Qh4e1.
        if (other && (!sameFile || sameRank)) text += fileText(move.from);
        if (other && sameFile) text += rankText(move.from);
    }
    if (move.isCapture) text += 'x';
    text += fileText(move.to) + rankText(move.to);
    if (move.isPromotion) {
        text += '=';
        text += PieceLetters[move.promotion];
    }
    return text;
}

}  // namespace

std::string moveToSan(Board& board, const Move& move) {
    const auto legal = board.generateMoves();
    std::string text = plainSan(move, *legal);
    board.makeMove(move);
    // The opponent is now to move, so this tests its king; no reply to a check is mate.
    if (inCheck(board)) text += board.generateMoves()->count == 0 ? '#' : '+';
    board.unmakeMove();
    return text;
}

Move parseSan(Board& board, std::string_view text) {
    while (!text.empty() && (text.back() == '+' || text.back() == '#' || text.back() == '!' || text.back() == '?'))
        text.remove_suffix(1);
    std::string wanted(text);
    if (wanted == "0-0") wanted = "O-O";
    if (wanted == "0-0-0") wanted = "O-O-O";
    const auto legal = board.generateMoves();
    for (int i = 0; i < legal->count; ++i) {
        const Move& move = legal->moves[i];
        // The comparison is exact: Ngf3 finds nothing where Nf3 is enough, nor does e8Q without
        // its equals sign.
        if (plainSan(move, *legal) == wanted) return move;
    }
    return Move{};
}

}  // namespace qev
