#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "board/Board.h"
#include "support/Boards.h"
#include "support/Process.h"
#include "tuning/TrainingData.h"

namespace qev {
namespace {

using testing::TempDirectory;

// The placement and side of a FEN, which is all a record keeps of a position.
std::string placementAndSide(const std::string& fen) { return fen.substr(0, fen.find(' ', fen.find(' ') + 1)); }

// Positions of a seeded random game from each start, every one through a record and back.
TEST(TrainingData, RecordsGiveBackThePositionAndItsLabels) {
    std::mt19937 random(7);
    for (const char* fen : {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                            "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "8/8/8/8/8/8/8/K6k b - - 0 1"}) {
        auto board = testing::boardFromFen(fen);
        for (int ply = 0; ply < 60; ++ply) {
            SCOPED_TRACE(board->toFen());
            const int score = static_cast<int>(random() % 4001) - 2000;
            const int result = static_cast<int>(random() % 3);
            TrainingPosition position = trainingPosition(*board, score, result, 123456789u + ply);
            position.lastOfGame = ply % 2 == 1;
            TrainingPosition back;
            std::string reason;
            ASSERT_TRUE(unpackRecord(packRecord(position), back, reason)) << reason;
            EXPECT_EQ(placementAndSide(trainingFen(back)), placementAndSide(board->toFen()));
            EXPECT_EQ(back.score, score);
            EXPECT_EQ(back.result, result);
            EXPECT_EQ(back.game, 123456789u + ply);
            EXPECT_EQ(back.lastOfGame, ply % 2 == 1);
            const auto moves = board->generateMoves();
            if (moves->count == 0) break;
            board->makeMove(moves->moves[random() % moves->count]);
        }
    }
}

TEST(TrainingData, RecordsNoWriterMakesAreRefused) {
    auto board = testing::boardFromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    const TrainingRecord good = packRecord(trainingPosition(*board, 10, 1, 0));
    struct Case {
        int byte;
        std::uint8_t value;
        const char* reason;
    };
    const Case cases[] = {
        {8, 0xC0, "a piece code past 11"},                     // the second king's nibble: code 12
        {9, 0x01, "a piece beyond the occupied squares"},      // a third piece on two squares
        {26, 3, "a result past 2"},
        {27, 4, "reserved bits set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        TrainingRecord bad = good;
        bad[c.byte] = c.value;
        TrainingPosition position;
        std::string reason;
        EXPECT_FALSE(unpackRecord(bad, position, reason));
        EXPECT_EQ(reason, c.reason);
    }
}

// A file of two games, the second one cut short, then torn in its last record: each error says
// how long the file may be to keep what is whole.
TEST(TrainingData, TornFilesAndCutGamesAreNamedWithWhatToKeep) {
    TempDirectory directory;
    const std::string path = directory.file("data.bin");
    auto board = testing::boardFromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    std::string bytes;
    for (std::uint32_t game : {0u, 0u, 1u, 1u}) {
        TrainingPosition position = trainingPosition(*board, 0, 1, game);
        position.lastOfGame = bytes.size() == TrainingRecordBytes;  // game 0's second record ends it
        const TrainingRecord record = packRecord(position);
        bytes.append(reinterpret_cast<const char*>(record.data()), record.size());
    }
    testing::writeFile(path, bytes);
    std::vector<TrainingPosition> positions;
    std::string error;
    EXPECT_TRUE(readTrainingFile(path, positions, error)) << error;
    EXPECT_EQ(positions.size(), 4u);
    std::uint32_t game = 0;
    EXPECT_FALSE(lastTrainingGame(path, game, error));
    EXPECT_EQ(error, path + ": its last game (1) is cut short; truncate -s 64 " + path + " keeps the whole games");

    testing::writeFile(path, bytes + "xyz");
    EXPECT_FALSE(readTrainingFile(path, positions, error));
    EXPECT_EQ(error, path + ": 3 bytes past its last whole record (record 5 torn); truncate -s 128 " + path +
                         " keeps the whole ones");
    EXPECT_FALSE(readTrainingFile(directory.file("missing.bin"), positions, error));
    EXPECT_EQ(error, directory.file("missing.bin") + ": No such file or directory");
    EXPECT_FALSE(readTrainingFile(directory.path(), positions, error));
    EXPECT_EQ(error, directory.path() + ": not a regular file");
}

}  // namespace
}  // namespace qev
