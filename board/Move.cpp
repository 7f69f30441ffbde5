/*
 * Writes moves as coordinate text such as e2e4 and finds the generated move that a text or a
 * stored move stands for. Both lookups run the board's legal move generator and return a copy of
 * the list's own entry, so its capture, castling and check fields fit the current position. A
 * lookup without a match returns a default Move, whose from equals to, so isEmpty tells failure.
 */
#include "board/Move.h"

#include <algorithm>
#include <cassert>

#include "board/Board.h"

namespace qev {

std::string fileText(int square) { return std::string(1, static_cast<char>('a' + (square & 7))); }

std::string rankText(int square) {
    // Thresholds rather than a division, so any value prints one digit.
    for (int rank = 0; rank < 7; ++rank) {
        // Square 28 first passes at rank 3, where the bound is 31, and prints 4. A negative square
        // prints 1 and one above 55 prints 8.
        if (square <= rank * 8 + 7) return std::string(1, static_cast<char>('1' + rank));
    }
    return "8";
}

std::string moveToText(const Move& move) {
    std::string text = fileText(move.from) + rankText(move.from) + fileText(move.to) + rankText(move.to);
    if (move.isPromotion) {
        switch (move.promotion) {
            case Knight: text += 'N'; break;
            case Bishop: text += 'B'; break;
            case Rook: text += 'R'; break;
            case Queen: text += 'Q'; break;
            default: text += 'K'; break;
        }
    }
    return text;
}

namespace {

// The piece a promotion letter chooses: the one it names, else the queen.
int promotionChoice(char letter, bool eitherCase) {
    if (eitherCase && letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    return letter == 'R' ? Rook : letter == 'B' ? Bishop : letter == 'N' ? Knight : Queen;
}

Move matchMove(Board& board, std::string_view text, bool eitherCase) {
    const auto isFile = [](char c) { return c >= 'a' && c <= 'h'; };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (text.size() < 4 || !isFile(text[0]) || !isDigit(text[1]) || !isFile(text[2]) || !isDigit(text[3])) {
        return Move();
    }
    // Digits 0 and 9 give squares off the board, which match no move.
    const int from = (text[0] - 'a') + 8 * (text[1] - '1');
    const int to = (text[2] - 'a') + 8 * (text[3] - '1');

    const auto list = board.generateMoves();
    for (int i = 0; i < list->count; ++i) {
        const Move& move = list->moves[i];
        if (move.from != from || move.to != to) continue;
        // Only promotions share both squares with other moves, so any other hit is the answer and
        // text after the fourth character is ignored.
        if (!move.isPromotion) return move;
        const int piece = promotionChoice(text.size() > 4 ? text[4] : '\0', eitherCase);
        const auto place = std::find(PromotionPieces.begin(), PromotionPieces.end(), piece) - PromotionPieces.begin();
        assert(list->moves[i + place].promotion == piece);
        // The promoted piece cannot change whether the own king is exposed, so the four are legal
        // or illegal together and the first hit at i starts a full block. A knight has place 3 and
        // is read at i + 3.
        return list->moves[i + place];
    }
    return Move();
}

}  // namespace

Move parseMove(Board& board, std::string_view text) { return matchMove(board, text, false); }

Move parseMoveEitherCase(Board& board, std::string_view text) { return matchMove(board, text, true); }

bool sameMove(const Move& a, const Move& b) {
    // The chosen piece counts only when both moves promote; a leftover value in an ordinary move
    // does not part equal ones.
    return a.from == b.from && a.to == b.to && a.isPromotion == b.isPromotion &&
           (!a.isPromotion || a.promotion == b.promotion);
}

Move findLegalMove(Board& board, const Move& move) {
    // No generated move stays on its square, so the no-move value needs no generation.
    if (move.isEmpty()) return Move();
    const auto list = board.generateMoves();
    for (int i = 0; i < list->count; ++i) {
        if (sameMove(list->moves[i], move)) return list->moves[i];
    }
    return Move();
}

}  // namespace qev
