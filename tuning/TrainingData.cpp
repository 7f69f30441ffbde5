/*
 * Converts positions between Board, TrainingPosition and the 32-byte record, and reads files of
 * such records back. A position goes from trainingPosition through packRecord into bytes;
 * unpackRecord reverses that and refuses codes, results and flags outside the format. The occupied
 * set and the piece list belong together: the n-th piece stands on the n-th set square, so both
 * must be walked in the same order. The file readers measure the length through trainingFileSize
 * and turn away a torn file before decoding a record. Failures come back as false with a message.
 */
#include "tuning/TrainingData.h"

#include <sys/stat.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "board/Board.h"
#include "board/SquareSets.h"

namespace qev {

namespace {

// Writes the low bytes of value, lowest first, whatever the machine's own byte order: 0x1234 in
// two bytes is stored as 34, 12.
void putLittle(TrainingRecord& record, int at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) record[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t takeLittle(const TrainingRecord& record, int at, int bytes) {
    std::uint64_t value = 0;
    // Widened before the shift: a byte promotes only to int, too narrow for the shifts of up to 56
    // an eight-byte field needs.
    for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(record[at + i]) << (8 * i);
    return value;
}

// unique_ptr does not call its deleter on a null pointer, so a failed open never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File openForReading(const std::string& path, std::string& error) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) error = path + ": " + std::strerror(errno);
    return file;
}

}  // namespace

// lastOfGame stays false here; whoever knows that a game has ended must set it before packing.
TrainingPosition trainingPosition(const Board& board, int whiteScore, int whiteResult, std::uint32_t game) {
    TrainingPosition position;
    position.occupied = board.occupied();
    // The count test keeps the writes inside the 32-entry array, whatever the board holds.
    for (SquareSet squares = position.occupied; squares != 0 && position.pieceCount < MaxRecordPieces;) {
        const int square = popLowest(squares);
        // Black's king, for example, becomes 1 * 6 + 5 = 11, the highest code.
        position.pieces[position.pieceCount++] = static_cast<std::uint8_t>(board.colours[square] * 6 + board.pieces[square]);
    }
    position.blackToMove = board.sideToMove == Black;
    position.score = whiteScore;
    position.result = whiteResult;
    position.game = game;
    return position;
}

TrainingRecord packRecord(const TrainingPosition& position) {
    // Zeroed first, because the nibbles are ORed in and unpackRecord demands that unused ones be
    // 0. Piece 5 lands in the high half of byte 8 + 5 / 2 = 10.
    TrainingRecord record{};
    putLittle(record, 0, position.occupied, 8);
    for (int i = 0; i < position.pieceCount; ++i)
        record[8 + i / 2] |= static_cast<std::uint8_t>((position.pieces[i] & 15) << (i % 2 == 0 ? 0 : 4));
    // The score must fit 16 signed bits, as the cast keeps no more. A score of -150 becomes
    // 0xFF6A, stored as 6A, FF.
    putLittle(record, 24, static_cast<std::uint16_t>(static_cast<std::int16_t>(position.score)), 2);
    record[26] = static_cast<std::uint8_t>(position.result);
    record[27] = static_cast<std::uint8_t>((position.blackToMove ? 1 : 0) | (position.lastOfGame ? 2 : 0));
    putLittle(record, 28, position.game, 4);
    return record;
}

bool unpackRecord(const TrainingRecord& record, TrainingPosition& position, std::string& reason) {
    // Starts from a fresh position, so nothing of an earlier record survives; after a failure it
    // holds only the fields read so far.
    position = TrainingPosition();
    position.occupied = takeLittle(record, 0, 8);
    // The piece count is not stored in the record; it follows from the set squares. Checking it
    // against 32 comes before the pieces are read.
    position.pieceCount = std::popcount(position.occupied);
    if (position.pieceCount > MaxRecordPieces) {
        reason = "more than 32 occupied squares";
        return false;
    }
    // Goes through all 32 nibbles, not just the used ones, so that stray data behind the last
    // piece is noticed.
    for (int i = 0; i < MaxRecordPieces; ++i) {
        const int code = (record[8 + i / 2] >> (i % 2 == 0 ? 0 : 4)) & 15;
        if (i >= position.pieceCount) {
            if (code != 0) {
                reason = "a piece beyond the occupied squares";
                return false;
            }
            continue;
        }
        if (code > 11) {
            reason = "a piece code past 11";
            return false;
        }
        position.pieces[i] = static_cast<std::uint8_t>(code);
    }
    // Passing through the 16-bit types brings the sign back: 0xFF6A is 65386 unsigned and -150
    // signed.
    position.score = static_cast<std::int16_t>(static_cast<std::uint16_t>(takeLittle(record, 24, 2)));
    position.result = record[26];
    if (position.result > 2) {
        reason = "a result past 2";
        return false;
    }
    if ((record[27] & ~3) != 0) {
        reason = "reserved bits set";
        return false;
    }
    position.blackToMove = (record[27] & 1) != 0;
    position.lastOfGame = (record[27] & 2) != 0;
    position.game = static_cast<std::uint32_t>(takeLittle(record, 28, 4));
    return true;
}

std::string trainingFen(const TrainingPosition& position) {
    char squares[64];
    std::memset(squares, 0, sizeof squares);
    int index = 0;
    for (SquareSet set = position.occupied; set != 0;) {
        const int square = popLowest(set);
        const int code = position.pieces[index++];
        // The string follows the piece codes, with White's capitals at 0 to 5 and Black's small
        // letters at 6 to 11. A code past 11 would read outside the letters; unpackRecord lets
        // none through.
        squares[square] = "PNBRQKpnbrqk"[code];
    }
    std::string fen;
    // FEN lists rank 8 first while squares count from a1, so the ranks run downwards. A run of
    // empty squares is written as one digit when a piece or the rank's end stops it: a lone white
    // king on e1 gives 4K3.
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const char c = squares[rank * 8 + file];
            if (c == 0) {
                ++empty;
                continue;
            }
            if (empty > 0) fen += static_cast<char>('0' + empty);
            empty = 0;
            fen += c;
        }
        if (empty > 0) fen += static_cast<char>('0' + empty);
        if (rank > 0) fen += '/';
    }
    fen += position.blackToMove ? " b - - 0 1" : " w - - 0 1";
    return fen;
}

bool trainingFileSize(const std::string& path, std::uint64_t& records, std::uint64_t& tornBytes, std::string& error) {
    const File file = openForReading(path, error);
    if (!file) return false;
    struct stat status;
    // Opening a directory for reading can succeed, so the file type is tested before the length is
    // trusted.
    if (fstat(fileno(file.get()), &status) != 0 || !S_ISREG(status.st_mode)) {
        error = path + ": not a regular file";
        return false;
    }
    if (std::fseek(file.get(), 0, SEEK_END) != 0) {
        error = path + ": cannot find its end";
        return false;
    }
    const long length = std::ftell(file.get());
    if (length < 0) {
        error = path + ": cannot read its length (a directory?)";
        return false;
    }
    // A length of 100 bytes gives 3 whole records and 4 torn bytes.
    records = static_cast<std::uint64_t>(length) / TrainingRecordBytes;
    tornBytes = static_cast<std::uint64_t>(length) % TrainingRecordBytes;
    return true;
}

namespace {

std::string tornMessage(const std::string& path, std::uint64_t records, std::uint64_t tornBytes) {
    return path + ": " + std::to_string(tornBytes) + " bytes past its last whole record (record " +
           std::to_string(records + 1) + " torn); truncate -s " + std::to_string(records * TrainingRecordBytes) + " " +
           path + " keeps the whole ones";
}

}  // namespace

// The positions vector is cleared only once the file has passed the length check and opened; a bad
// record further on leaves those before it in the vector.
bool readTrainingFile(const std::string& path, std::vector<TrainingPosition>& positions, std::string& error) {
    std::uint64_t records = 0, torn = 0;
    if (!trainingFileSize(path, records, torn, error)) return false;
    if (torn != 0) {
        error = tornMessage(path, records, torn);
        return false;
    }
    const File file = openForReading(path, error);
    if (!file) return false;
    positions.clear();
    positions.reserve(records);
    TrainingRecord record;
    for (std::uint64_t n = 0; n < records; ++n) {
        if (std::fread(record.data(), 1, record.size(), file.get()) != record.size()) {
            error = path + ": cannot read record " + std::to_string(n + 1);
            return false;
        }
        TrainingPosition position;
        std::string reason;
        if (!unpackRecord(record, position, reason)) {
            error = path + ": record " + std::to_string(n + 1) + " is no position of this format: " + reason;
            return false;
        }
        positions.push_back(position);
    }
    return true;
}

// Seeks straight to the last record instead of reading the file through, so a complete file costs
// one record.
bool lastTrainingGame(const std::string& path, std::uint32_t& game, std::string& error) {
    std::uint64_t records = 0, torn = 0;
    if (!trainingFileSize(path, records, torn, error)) return false;
    if (torn != 0) {
        error = tornMessage(path, records, torn);
        return false;
    }
    // Must precede the seek: records - 1 would wrap round for an empty file.
    if (records == 0) {
        error = path + ": no record";
        return false;
    }
    const File file = openForReading(path, error);
    if (!file) return false;
    TrainingRecord record;
    if (std::fseek(file.get(), static_cast<long>((records - 1) * TrainingRecordBytes), SEEK_SET) != 0 ||
        std::fread(record.data(), 1, record.size(), file.get()) != record.size()) {
        error = path + ": cannot read its last record";
        return false;
    }
    TrainingPosition position;
    std::string reason;
    if (!unpackRecord(record, position, reason)) {
        error = path + ": its last record is no position of this format: " + reason;
        return false;
    }
    if (!position.lastOfGame) {
        // Back to the last record that ends a game: what follows it is the cut game's.
        std::uint64_t whole = records - 1;
        // whole is the number of records to keep, and record whole - 1 is the one examined. With
        // 10 records and the last game end in the seventh, it falls from 9 to 7 and the message
        // gives 7 * 32 = 224 bytes. If no game end is found it reaches 0.
        for (; whole > 0; --whole) {
            // A separate position, because the message below still needs the cut game's number.
            TrainingPosition before;
            if (std::fseek(file.get(), static_cast<long>((whole - 1) * TrainingRecordBytes), SEEK_SET) != 0 ||
                std::fread(record.data(), 1, record.size(), file.get()) != record.size() ||
                !unpackRecord(record, before, reason))
                break;
            if (before.lastOfGame) break;
        }
        error = path + ": its last game (" + std::to_string(position.game) + ") is cut short; truncate -s " +
                std::to_string(whole * TrainingRecordBytes) + " " + path + " keeps the whole games";
        return false;
    }
    game = position.game;
    return true;
}

}  // namespace qev
