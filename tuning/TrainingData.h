#pragma once
// The positions the network learns from: a file of fixed 32-byte records, each a position of a
// self-play game with the search's score and the game's result. The layout is docs/network.md's;
// every field is little-endian.
//
//   bytes  0..7   occupied squares, bit s for square s (a1 = 0)
//   bytes  8..23  a nibble a piece, in the order of the occupied squares from a1 up, the low
//                 nibble first: colour * 6 + piece (White 0, Black 1; Pawn 0 .. King 5)
//   bytes 24..25  the search's score in centipawns from White's side (int16)
//   byte  26      the game's result from White's side: 0 loss, 1 draw, 2 win
//   byte  27      bit 0: Black to move; bit 1: the last position its game kept; the others zero
//   bytes 28..31  the number of the game, from 0, in the run that wrote it (uint32)
//
// A file is whole records only: a length that is not a multiple of 32 is a torn last record.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qev {

class Board;

inline constexpr int TrainingRecordBytes = 32;
inline constexpr int MaxRecordPieces = 32;

// One position as the learner sees it: where each piece stands, the side to move, the labels.
struct TrainingPosition {
    std::uint64_t occupied = 0;
    std::array<std::uint8_t, MaxRecordPieces> pieces{};  // colour * 6 + piece, by occupied square from a1 up
    int pieceCount = 0;
    bool blackToMove = false;
    bool lastOfGame = false;  // a file whose last record is not one ends in a game cut short
    int score = 0;   // centipawns, White's side
    int result = 1;  // 0 loss, 1 draw, 2 win, White's side
    std::uint32_t game = 0;
};

using TrainingRecord = std::array<std::uint8_t, TrainingRecordBytes>;

// The board's position with its labels; at most 32 pieces, as a legal position has.
TrainingPosition trainingPosition(const Board& board, int whiteScore, int whiteResult, std::uint32_t game);
TrainingRecord packRecord(const TrainingPosition& position);
// False, with the reason, for a record no writer of the format makes (a piece code past 11,
// more set squares than nibbles, a result past 2, set reserved bits).
bool unpackRecord(const TrainingRecord& record, TrainingPosition& position, std::string& reason);

// The position as a FEN (no castling or en passant rights: a record keeps none), for the dump.
std::string trainingFen(const TrainingPosition& position);

// The whole records of a file. False with a message naming the file for a file that cannot be
// read, a torn last record (the bytes past the last whole one, and how to cut them off), or a
// record that does not unpack (its number).
bool readTrainingFile(const std::string& path, std::vector<TrainingPosition>& positions, std::string& error);
// The number of whole records and of the bytes past them, without reading the records.
bool trainingFileSize(const std::string& path, std::uint64_t& records, std::uint64_t& tornBytes, std::string& error);
// The game number of the file's last record; false when the file is empty or cannot be read,
// is torn, or ends in a game cut short (with the length that keeps the whole games).
bool lastTrainingGame(const std::string& path, std::uint32_t& game, std::string& error);

}  // namespace qev
