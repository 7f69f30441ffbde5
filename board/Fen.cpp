#include <algorithm>
#include <cctype>
#include <string>

#include "board/Board.h"

namespace qev {

namespace {

constexpr const char* PieceLetters = "pnbrqk";

int pieceFromLetter(char letter) {
    for (int piece = Pawn; piece <= King; ++piece) {
        if (std::tolower(static_cast<unsigned char>(letter)) == PieceLetters[piece]) return piece;
    }
    return -1;
}

// Far beyond any game, and small enough that counting on from it cannot overflow: a larger
// counter is read as this.
constexpr int MaxMoveCounter = 1000000;

// A move counter: decimal digits only.
bool readCounter(std::string_view field, int& value) {
    if (field.empty()) return false;
    int number = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return false;
        number = std::min(number * 10 + (c - '0'), MaxMoveCounter);
    }
    value = number;
    return true;
}

// Splits on blanks into at most six fields; returns the field count, or 7 for too many.
int splitFields(std::string_view text, std::string_view (&fields)[6]) {
    int count = 0;
    std::size_t position = 0;
    while (true) {
        while (position < text.size() && std::isspace(static_cast<unsigned char>(text[position]))) ++position;
        if (position == text.size()) return count;
        std::size_t end = position;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
        if (count == 6) return 7;
        fields[count++] = text.substr(position, end - position);
        position = end;
    }
}

// A side may hold no more pieces than promotions of its missing pawns allow,
// which also keeps every position within the move list's room.
bool plausibleMaterial(const int (&count)[6], std::string& error, const char* side) {
    const int initial[5] = {8, 2, 2, 2, 1};
    int extra = 0;
    for (int piece = Knight; piece <= Queen; ++piece) {
        if (count[piece] > initial[piece]) extra += count[piece] - initial[piece];
    }
    if (count[King] != 1) {
        error = std::string(side) + " must have exactly one king";
        return false;
    }
    if (count[Pawn] > 8 || extra > 8 - count[Pawn]) {
        error = std::string(side) + " has more pieces than promotions allow";
        return false;
    }
    return true;
}

// A position read from a FEN before it replaces the board's.
struct FenPosition {
    std::int8_t pieces[64];
    std::int8_t colours[64];
    int side = White;
    std::int8_t rights[2] = {0, 0};
    int enPassantFile = NoEnPassant;
};

// The first field: the squares, rank 8 first, with the material checked.
bool readPlacement(std::string_view field, FenPosition& position, std::string& error) {
    for (int square = 0; square < 64; ++square) {
        position.pieces[square] = Pawn;
        position.colours[square] = Empty;
    }
    int counts[2][6] = {};
    int rank = 7, file = 0;
    for (char letter : field) {
        if (letter == '/') {
            if (file != 8 || rank == 0) {
                error = "each of the 8 ranks must describe 8 squares";
                return false;
            }
            --rank;
            file = 0;
        } else if (letter >= '1' && letter <= '8') {
            file += letter - '0';
            if (file > 8) {
                error = "a rank describes more than 8 squares";
                return false;
            }
        } else {
            const int piece = pieceFromLetter(letter);
            if (piece < 0) {
                // Appended piece by piece: g++ 12 under link-time optimisation misreads the
                // concatenated temporaries as an overflow.
                error = "unknown piece letter '";
                error += letter;
                error += '\'';
                return false;
            }
            if (file > 7) {
                error = "a rank describes more than 8 squares";
                return false;
            }
            const int colour = std::isupper(static_cast<unsigned char>(letter)) ? White : Black;
            if (piece == Pawn && (rank == 0 || rank == 7)) {
                error = "a pawn stands on the first or last rank";
                return false;
            }
            position.pieces[rank * 8 + file] = static_cast<std::int8_t>(piece);
            position.colours[rank * 8 + file] = static_cast<std::int8_t>(colour);
            ++counts[colour][piece];
            ++file;
        }
    }
    if (rank != 0 || file != 8) {
        error = "each of the 8 ranks must describe 8 squares";
        return false;
    }
    return plausibleMaterial(counts[White], error, "White") && plausibleMaterial(counts[Black], error, "Black");
}

// The rights of colour whose king and rook still stand at home. The board keeps a right that
// a captured rook lost until its key says otherwise, so the FEN writer passes it through here too.
template <typename Squares>
int rightsAtHome(int colour, int rights, const Squares& colours, const Squares& pieces) {
    const int home = homeRank(colour);
    const auto holds = [&](int square, int piece) { return colours[square] == colour && pieces[square] == piece; };
    if (!holds(home + 4, King)) return 0;
    if (!holds(home + 7, Rook)) rights &= ~KingSide;
    if (!holds(home, Rook)) rights &= ~QueenSide;
    return rights;
}

// The castling field. A right whose king or rook has left home cannot be used; it is dropped.
bool readCastling(std::string_view field, FenPosition& position, std::string& error) {
    if (field != "-") {
        for (char letter : field) {
            const std::size_t index = std::string_view("KQkq").find(letter);
            if (index == std::string_view::npos) {
                error = "castling field must be - or letters of KQkq";
                return false;
            }
            position.rights[index / 2] |= static_cast<std::int8_t>(index % 2 == 0 ? KingSide : QueenSide);
        }
    }
    for (int colour : {White, Black}) {
        position.rights[colour] = static_cast<std::int8_t>(
            rightsAtHome(colour, position.rights[colour], position.colours, position.pieces));
    }
    return true;
}

// The en passant field: only a square that a pawn of the side not to move has just passed.
bool readEnPassant(std::string_view square, FenPosition& position, std::string& error) {
    if (square == "-") return true;
    const int side = position.side;
    const int passedRank = side == White ? 5 : 2;
    if (square.size() != 2 || square[0] < 'a' || square[0] > 'h' || square[1] - '1' != passedRank) {
        error = "en passant square must be - or a square on the third or sixth rank behind the pawn just moved";
        return false;
    }
    const int target = passedRank * 8 + (square[0] - 'a');
    const int pawnSquare = side == White ? target - 8 : target + 8;
    const int fromSquare = side == White ? target + 8 : target - 8;
    if (position.colours[pawnSquare] != opponent(side) || position.pieces[pawnSquare] != Pawn ||
        position.colours[target] != Empty || position.colours[fromSquare] != Empty) {
        error = "no pawn can just have passed the en passant square";
        return false;
    }
    position.enPassantFile = square[0] - 'a';
    return true;
}

}  // namespace

// Places the squares and the side, keeping the key and the square sets in step.
void Board::placeSquares(const std::int8_t (&newPieces)[64], const std::int8_t (&newColours)[64], int side) {
    for (int square = 0; square < 64; ++square) {
        pieces[square] = newPieces[square];
        colours[square] = newColours[square];
        if (newPieces[square] == King && newColours[square] != Empty) {
            kingSquare[newColours[square]] = static_cast<std::int8_t>(square);
        }
    }
    sideToMove = static_cast<std::int8_t>(side);
    refresh();
}

bool Board::setFromFen(std::string_view fen, std::string& error) {
    std::string_view fields[6];
    const int fieldCount = splitFields(fen, fields);
    if (fieldCount < 4 || fieldCount > 6) {
        error = "expected 4 to 6 fields";
        return false;
    }
    FenPosition position;
    if (!readPlacement(fields[0], position, error)) return false;
    if (fields[1] == "w") {
        position.side = White;
    } else if (fields[1] == "b") {
        position.side = Black;
    } else {
        error = "side to move must be w or b";
        return false;
    }
    if (!readCastling(fields[2], position, error) || !readEnPassant(fields[3], position, error)) return false;
    int halfmoves = 0, fullmoves = 1;
    if (fieldCount >= 5 && !readCounter(fields[4], halfmoves)) {
        error = "halfmove clock must be a number";
        return false;
    }
    // Many writers put 0 for the first move; it is read as 1.
    if (fieldCount == 6 && !readCounter(fields[5], fullmoves)) {
        error = "fullmove number must be a number";
        return false;
    }

    // Commit, then check that the side not to move is not left in check; if it is, put the
    // old squares back.
    std::int8_t oldPieces[64], oldColours[64];
    std::copy(std::begin(pieces), std::end(pieces), oldPieces);
    std::copy(std::begin(colours), std::end(colours), oldColours);
    const int oldSide = sideToMove;
    placeSquares(position.pieces, position.colours, position.side);
    if (isAttacked(kingSquare[opponent(position.side)], opponent(position.side))) {
        placeSquares(oldPieces, oldColours, oldSide);
        error = "the side not to move is in check";
        return false;
    }
    castlingRights[White] = position.rights[White];
    castlingRights[Black] = position.rights[Black];
    enPassantFile = static_cast<std::int8_t>(position.enPassantFile);
    historyCount = 0;
    startHalfmoveClock = halfmoves;
    startFullmoveNumber = std::max(fullmoves, 1);
    refresh();
    return true;
}

int Board::halfmoveClock() const {
    for (int ply = historyCount - 1; ply >= 0; --ply) {
        const Move& move = history[ply].move;
        if (!history[ply].isNullMove && (move.piece == Pawn || move.isCapture)) return historyCount - 1 - ply;
    }
    return startHalfmoveClock + historyCount;
}

int Board::fullmoveNumber() const {
    // The side that was to move when the history started: each ply, a null move too, passes the turn.
    const int startSide = sideToMove ^ (historyCount & 1);
    return startFullmoveNumber + (historyCount + (startSide == Black ? 1 : 0)) / 2;
}

std::string Board::toFen(bool withMoveCounters) const {
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int emptyRun = 0;
        for (int file = 0; file < 8; ++file) {
            const int square = rank * 8 + file;
            if (colours[square] == Empty) {
                ++emptyRun;
                continue;
            }
            if (emptyRun > 0) fen += static_cast<char>('0' + emptyRun);
            emptyRun = 0;
            const char letter = PieceLetters[pieces[square]];
            fen += colours[square] == White ? static_cast<char>(std::toupper(letter)) : letter;
        }
        if (emptyRun > 0) fen += static_cast<char>('0' + emptyRun);
        if (rank > 0) fen += '/';
    }
    fen += sideToMove == White ? " w " : " b ";
    const std::size_t before = fen.size();
    const int white = rightsAtHome(White, castlingRights[White], colours, pieces);
    const int black = rightsAtHome(Black, castlingRights[Black], colours, pieces);
    if (white & KingSide) fen += 'K';
    if (white & QueenSide) fen += 'Q';
    if (black & KingSide) fen += 'k';
    if (black & QueenSide) fen += 'q';
    if (fen.size() == before) fen += '-';
    if (enPassantFile == NoEnPassant) {
        fen += " -";
    } else {
        fen += ' ';
        fen += static_cast<char>('a' + enPassantFile);
        fen += sideToMove == White ? '6' : '3';
    }
    if (withMoveCounters) fen += ' ' + std::to_string(halfmoveClock()) + ' ' + std::to_string(fullmoveNumber());
    return fen;
}

}  // namespace qev
