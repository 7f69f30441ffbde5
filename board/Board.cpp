#include "board/Board.h"

#include <cctype>
#include <ctime>
#include <string>

#include "board/Random.h"

namespace qev {

std::uint64_t randomKey() {
    // Five 15-bit draws; only the low 4 bits of the last one survive the shift.
    std::uint64_t key = 0;
    for (int shift = 0; shift <= 60; shift += 15) key ^= static_cast<std::uint64_t>(nextRandom()) << shift;
    return key;
}

Board::Board() : tables(std::make_unique<PrecalculatedMoveGeneration>()) {
    for (int square = 0; square < 64; ++square) {
        for (int piece = Pawn; piece <= King; ++piece) {
            pieceKeys[piece][White][square] = randomKey();
            pieceKeys[piece][Black][square] = randomKey();
        }
    }
    for (std::uint64_t& key : enPassantKeys) key = randomKey();
    for (int rights : {3, 1, 2, 0}) {
        castlingKeys[rights][White] = randomKey();
        castlingKeys[rights][Black] = randomKey();
    }
    whiteToMoveKey = randomKey();
    stepList = attackKnightList = nullptr;
    for (auto& ray : pieceRays) ray = nullptr;
    for (auto& ray : queenRays) ray = nullptr;
    for (auto& ray : attackRays) ray = nullptr;
    reset();
}

void Board::reset() {
    seedRandom(static_cast<std::uint32_t>(std::time(nullptr)));
    historyCount = 0;
    enPassantFile = NoEnPassant;
    constexpr std::int8_t backRank[8] = {Rook, Knight, Bishop, Queen, King, Bishop, Knight, Rook};
    for (int square = 0; square < 64; ++square) {
        colours[square] = square < 16 ? White : square < 48 ? Empty : Black;
        pieces[square] = Pawn;
    }
    for (int file = 0; file < 8; ++file) {
        pieces[file] = backRank[file];
        pieces[56 + file] = backRank[file];
    }
    sideToMove = White;
    kingSquare[White] = 4;
    kingSquare[Black] = 60;
    castlingRights[White] = castlingRights[Black] = 3;
    refresh();
}

std::uint64_t Board::computePositionKey() const {
    std::uint64_t key = 0;
    for (int square = 0; square < 64; ++square) {
        if (colours[square] != Empty) key ^= pieceKeys[pieces[square]][colours[square]][square];
    }
    if (sideToMove == White) key ^= whiteToMoveKey;
    key ^= castlingKeys[castlingRights[White]][White];
    key ^= castlingKeys[castlingRights[Black]][Black];
    key ^= enPassantKeys[enPassantFile == NoEnPassant ? 8 : enPassantFile];
    return key;
}

void Board::refresh() {
    colourMask[White] = colourMask[Black] = 0;
    for (auto& masks : pieceMask) {
        for (SquareSet& mask : masks) mask = 0;
    }
    for (int square = 0; square < 64; ++square) {
        if (colours[square] == Empty) continue;
        colourMask[colours[square]] |= squareBit(square);
        pieceMask[colours[square]][pieces[square]] |= squareBit(square);
    }
    currentKey = computePositionKey();
}

namespace {

constexpr const char* PieceLetters = "pnbrqk";

int pieceFromLetter(char letter) {
    for (int piece = Pawn; piece <= King; ++piece) {
        if (std::tolower(static_cast<unsigned char>(letter)) == PieceLetters[piece]) return piece;
    }
    return -1;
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

}  // namespace

bool Board::setFromFen(std::string_view fen, std::string& error) {
    std::string_view fields[6];
    const int fieldCount = splitFields(fen, fields);
    if (fieldCount < 4 || fieldCount > 6) {
        error = "expected 4 to 6 fields";
        return false;
    }

    std::int8_t newPieces[64], newColours[64];
    for (int square = 0; square < 64; ++square) {
        newPieces[square] = Pawn;
        newColours[square] = Empty;
    }
    int counts[2][6] = {};
    int rank = 7, file = 0;
    for (char letter : fields[0]) {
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
            if (piece < 0 || file > 7) {
                // Appended piece by piece: g++ 12 under link-time optimisation misreads the
                // concatenated temporaries as an overflow.
                if (piece < 0) {
                    error = "unknown piece letter '";
                    error += letter;
                    error += '\'';
                } else {
                    error = "a rank describes more than 8 squares";
                }
                return false;
            }
            const int colour = std::isupper(static_cast<unsigned char>(letter)) ? White : Black;
            if (piece == Pawn && (rank == 0 || rank == 7)) {
                error = "a pawn stands on the first or last rank";
                return false;
            }
            newPieces[rank * 8 + file] = static_cast<std::int8_t>(piece);
            newColours[rank * 8 + file] = static_cast<std::int8_t>(colour);
            ++counts[colour][piece];
            ++file;
        }
    }
    if (rank != 0 || file != 8) {
        error = "each of the 8 ranks must describe 8 squares";
        return false;
    }
    if (!plausibleMaterial(counts[White], error, "White") || !plausibleMaterial(counts[Black], error, "Black")) {
        return false;
    }

    int side;
    if (fields[1] == "w") side = White;
    else if (fields[1] == "b") side = Black;
    else {
        error = "side to move must be w or b";
        return false;
    }

    std::int8_t rights[2] = {0, 0};
    if (fields[2] != "-") {
        for (char letter : fields[2]) {
            const std::size_t index = std::string_view("KQkq").find(letter);
            if (index == std::string_view::npos) {
                error = "castling field must be - or letters of KQkq";
                return false;
            }
            rights[index / 2] |= static_cast<std::int8_t>(index % 2 == 0 ? KingSide : QueenSide);
        }
    }
    // A right whose king or rook has left home cannot be used; drop it.
    for (int colour : {White, Black}) {
        const int home = colour == White ? 0 : 56;
        const auto holds = [&](int square, int piece) {
            return newColours[square] == colour && newPieces[square] == piece;
        };
        if (!holds(home + 4, King)) rights[colour] = 0;
        if (!holds(home + 7, Rook)) rights[colour] &= ~KingSide;
        if (!holds(home, Rook)) rights[colour] &= ~QueenSide;
    }

    int newEnPassant = NoEnPassant;
    if (fields[3] != "-") {
        const std::string_view square = fields[3];
        const int passedRank = side == White ? 5 : 2;
        if (square.size() != 2 || square[0] < 'a' || square[0] > 'h' || square[1] - '1' != passedRank) {
            error = "en passant square must be - or a square on the third or sixth rank behind the pawn just moved";
            return false;
        }
        const int target = passedRank * 8 + (square[0] - 'a');
        const int pawnSquare = side == White ? target - 8 : target + 8;
        const int fromSquare = side == White ? target + 8 : target - 8;
        if (newColours[pawnSquare] != opponent(side) || newPieces[pawnSquare] != Pawn ||
            newColours[target] != Empty || newColours[fromSquare] != Empty) {
            error = "no pawn can just have passed the en passant square";
            return false;
        }
        newEnPassant = square[0] - 'a';
    }

    // Commit, then check that the side not to move is not left in check.
    std::int8_t oldPieces[64], oldColours[64];
    for (int square = 0; square < 64; ++square) {
        oldPieces[square] = pieces[square];
        oldColours[square] = colours[square];
    }
    const std::int8_t oldKings[2] = {kingSquare[White], kingSquare[Black]};
    const std::int8_t oldSide = sideToMove;
    for (int square = 0; square < 64; ++square) {
        pieces[square] = newPieces[square];
        colours[square] = newColours[square];
        if (newPieces[square] == King && newColours[square] != Empty) {
            kingSquare[newColours[square]] = static_cast<std::int8_t>(square);
        }
    }
    sideToMove = static_cast<std::int8_t>(side);
    refresh();
    if (isAttacked(kingSquare[opponent(side)], opponent(side))) {
        for (int square = 0; square < 64; ++square) {
            pieces[square] = oldPieces[square];
            colours[square] = oldColours[square];
        }
        kingSquare[White] = oldKings[White];
        kingSquare[Black] = oldKings[Black];
        sideToMove = oldSide;
        refresh();
        error = "the side not to move is in check";
        return false;
    }
    castlingRights[White] = rights[White];
    castlingRights[Black] = rights[Black];
    enPassantFile = static_cast<std::int8_t>(newEnPassant);
    historyCount = 0;
    refresh();
    return true;
}

std::string Board::toFen() const {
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
    if (castlingRights[White] & KingSide) fen += 'K';
    if (castlingRights[White] & QueenSide) fen += 'Q';
    if (castlingRights[Black] & KingSide) fen += 'k';
    if (castlingRights[Black] & QueenSide) fen += 'q';
    if (fen.size() == before) fen += '-';
    if (enPassantFile == NoEnPassant) {
        fen += " -";
    } else {
        fen += ' ';
        fen += static_cast<char>('a' + enPassantFile);
        fen += sideToMove == White ? '6' : '3';
    }
    return fen;
}

}  // namespace qev
