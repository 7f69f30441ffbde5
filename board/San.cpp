/*
 * Translates between SAN text and legal moves, never trusting either side on its own. Reading goes
 * in two steps: the text is taken apart into a pattern without looking at the board, then that
 * pattern is compared with each generated move. Writing first looks the move up among the legal
 * ones, then adds only as much of the origin as the position demands. Both directions rest on the
 * board's move generator, and the writer briefly plays a checking move to tell mate from check.
 */
#include "board/San.h"

#include <optional>

#include "board/Board.h"

namespace qev {

namespace {

// Indexed by piece code; a pawn has no letter.
constexpr std::string_view PieceLetters = " NBRQK";

std::optional<int> pieceOfLetter(char c) {
    // The blank holds index 0 in the letter table, so without this test a space would read as a
    // pawn.
    if (c == ' ') return std::nullopt;
    const std::size_t index = PieceLetters.find(c);
    if (index == std::string_view::npos) return std::nullopt;
    return static_cast<int>(index);
}

bool isFileLetter(char c) { return c >= 'a' && c <= 'h'; }
bool isRankDigit(char c) { return c >= '1' && c <= '8'; }

// What a SAN text says about its move; -1 where it says nothing.
struct SanPattern {
    // When this is set, the other fields keep their defaults and take no part in matching.
    int castling = NoCastling;
    int piece = Pawn;
    int fromFile = -1;
    int fromRank = -1;
    bool capture = false;
    int to = -1;
    int promotion = -1;
};

// Works inwards from both ends: piece letter at the front, then promotion and target square at the
// back, so that only the origin hints and the 'x' remain. No value means the text has no SAN
// shape.
std::optional<SanPattern> readPattern(std::string_view text) {
    if (!text.empty() && (text.back() == '+' || text.back() == '#')) text.remove_suffix(1);
    SanPattern pattern;
    if (text == "O-O" || text == "0-0") {
        pattern.castling = KingSide;
        return pattern;
    }
    if (text == "O-O-O" || text == "0-0-0") {
        pattern.castling = QueenSide;
        return pattern;
    }
    if (!text.empty()) {
        if (const auto piece = pieceOfLetter(text.front()); piece && *piece != Pawn) {
            pattern.piece = *piece;
            text.remove_prefix(1);
        }
    }
    if (!text.empty()) {
        // People type the promotion piece in lower case too (bxa8=q); after the square or '='
        // the letter can be nothing else, though a lower-case b elsewhere is a file.
        char letter = text.back();
        const bool afterSquareOrEquals = text.size() >= 2 && (isRankDigit(text[text.size() - 2]) || text[text.size() - 2] == '=');
        if (afterSquareOrEquals && letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
        const auto promotion = pieceOfLetter(letter);
        if (promotion && *promotion != King && pattern.piece == Pawn) {
            pattern.promotion = *promotion;
            text.remove_suffix(1);
            if (!text.empty() && text.back() == '=') text.remove_suffix(1);
        }
    }
    if (text.size() < 2 || !isFileLetter(text[text.size() - 2]) || !isRankDigit(text.back())) return std::nullopt;
    // For "exd5" this gives 3 + 8 * 4 = 35, which is d5.
    pattern.to = (text[text.size() - 2] - 'a') + 8 * (text.back() - '1');
    text.remove_suffix(2);
    // What is left tells the origin apart: [file][rank][x], each part optional.
    if (!text.empty() && isFileLetter(text.front())) {
        pattern.fromFile = text.front() - 'a';
        text.remove_prefix(1);
    }
    if (!text.empty() && isRankDigit(text.front())) {
        pattern.fromRank = text.front() - '1';
        text.remove_prefix(1);
    }
    if (!text.empty() && text.front() == 'x') {
        pattern.capture = true;
        text.remove_prefix(1);
    }
    // Leftovers reject the whole text: "e4-e5" still holds '-' here.
    if (!text.empty()) return std::nullopt;
    return pattern;
}

bool matches(const SanPattern& pattern, const Move& move) {
    // A castling move matches only castling text, so "Kg1" never selects it.
    if (pattern.castling != NoCastling || move.castling != NoCastling) return pattern.castling == move.castling;
    if (move.piece != pattern.piece || move.to != pattern.to) return false;
    if (pattern.fromFile >= 0 && fileOf(move.from) != pattern.fromFile) return false;
    if (pattern.fromRank >= 0 && rankOf(move.from) != pattern.fromRank) return false;
    // One-way test: an 'x' demands a capture, but a capture written without it still matches.
    if (pattern.capture && !move.isCapture) return false;
    // A promotion needs its piece named: plain "e8" leaves -1, which equals no piece code.
    if (move.isPromotion) return move.promotion == pattern.promotion;
    return pattern.promotion < 0;
}

std::string squareText(int square) { return fileText(square) + rankText(square); }

}  // namespace

Move parseSan(Board& board, std::string_view text) {
    const auto pattern = readPattern(text);
    if (!pattern) return Move();
    const auto list = board.generateMoves();
    Move found;
    int count = 0;
    for (int i = 0; i < list->count; ++i) {
        if (!matches(*pattern, list->moves[i])) continue;
        found = list->moves[i];
        ++count;
    }
    // An ambiguous text is refused like an unmatched one, rather than settled by generation order.
    return count == 1 ? found : Move();
}

std::string moveToSan(Board& board, const Move& move) {
    const Move legal = findLegalMove(board, move);
    if (legal.isEmpty()) return {};
    std::string text;
    if (legal.castling != NoCastling) {
        text = legal.castling == KingSide ? "O-O" : "O-O-O";
    } else {
        if (legal.piece != Pawn) {
            text += PieceLetters[static_cast<std::size_t>(legal.piece)];
            // The other pieces of its kind that reach the same square decide what tells it apart.
            bool rival = false, sameFile = false, sameRank = false;
            const auto list = board.generateMoves();
            for (int i = 0; i < list->count; ++i) {
                const Move& other = list->moves[i];
                if (other.piece != legal.piece || other.to != legal.to || other.from == legal.from ||
                    other.castling != NoCastling)
                    continue;
                rival = true;
                sameFile = sameFile || fileOf(other.from) == fileOf(legal.from);
                sameRank = sameRank || rankOf(other.from) == rankOf(legal.from);
            }
            // The file is preferred, the rank serves when a rival shares the file, and both are
            // written when neither is enough. Knights on b1 and f3 give "Nbd2", rooks on a1 and a5
            // give "R1a3", and a queen on h4 with others on e4 and h1 gives "Qh4e1".
            if (rival && (!sameFile || sameRank)) text += fileText(legal.from);
            if (rival && sameFile) text += rankText(legal.from);
        } else if (legal.isCapture) {
            // Pawns of one colour capturing on the same square come from different files, so the
            // file alone is enough.
            text += fileText(legal.from);
        }
        if (legal.isCapture) text += 'x';
        text += squareText(legal.to);
        if (legal.isPromotion) {
            text += '=';
            text += PieceLetters[static_cast<std::size_t>(legal.promotion)];
        }
    }
    if (legal.givesCheck) {
        board.makeMove(legal);
        // The side to move is in check here, so having no reply means mate, not stalemate.
        const bool mate = board.generateMoves()->count == 0;
        board.unmakeMove();
        text += mate ? '#' : '+';
    }
    return text;
}

}  // namespace qev
