#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "board/Board.h"
#include "support/Boards.h"
#include "support/Process.h"
#include "tuning/DataGeneration.h"

namespace qev {
namespace {

using testing::TempDirectory;

DataGenerationOptions smallRun(int jobs) {
    DataGenerationOptions options;
    options.nodes = 400;
    options.seed = 5;
    options.starts.randomPlies = 4;
    options.starts.openings = {{"e2e4", "e7e5"}, {"d2d4", "d7d5"}};
    options.jobs = jobs;
    options.games = 6;
    return options;
}

std::string generate(const std::string& path, const DataGenerationOptions& options) {
    std::string error;
    EXPECT_TRUE(generateData(path, options, nullptr, nullptr, error)) << error;
    return testing::readFile(path);
}

// The same games for a seed whatever the threads, and a run cut at a game's end goes on to the
// same file.
TEST(DataGeneration, TheSameBytesOnAnyThreadsAndAfterAResume) {
    TempDirectory directory;
    const std::string one = generate(directory.file("one.bin"), smallRun(1));
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(generate(directory.file("three.bin"), smallRun(3)), one);

    std::vector<TrainingPosition> positions;
    std::string error;
    ASSERT_TRUE(readTrainingFile(directory.file("one.bin"), positions, error)) << error;
    std::size_t firstGames = 0;
    while (positions[firstGames].game < 3) ++firstGames;
    testing::writeFile(directory.file("cut.bin"), one.substr(0, firstGames * TrainingRecordBytes));
    EXPECT_EQ(generate(directory.file("cut.bin"), smallRun(2)), one);

    // A target of positions stops after the game that reaches it, whatever the threads.
    DataGenerationOptions target = smallRun(3);
    target.games = 0;
    target.positions = firstGames;
    EXPECT_EQ(generate(directory.file("target.bin"), target), one.substr(0, firstGames * TrainingRecordBytes));
}

// What is kept: quiet positions, not in check, in game order, each game's last flagged, every
// label of a game its result.
TEST(DataGeneration, KeepsQuietPositionsLabelledWithTheirGame) {
    DataGenerationOptions options = smallRun(1);
    for (std::uint32_t number = 0; number < 4; ++number) {
        SCOPED_TRACE(number);
        const GeneratedGame game = playDataGame(options, number);
        ASSERT_FALSE(game.positions.empty());
        std::set<std::uint64_t> seen;
        for (std::size_t i = 0; i < game.positions.size(); ++i) {
            const TrainingPosition& position = game.positions[i];
            EXPECT_EQ(position.game, number);
            EXPECT_EQ(position.result, game.result);
            EXPECT_EQ(position.lastOfGame, i + 1 == game.positions.size());
            EXPECT_LT(std::abs(position.score), 9000);
            auto board = testing::boardFromFen(trainingFen(position));
            const int side = board->sideToMove;
            EXPECT_FALSE(board->isAttacked(board->kingSquare[side], side)) << trainingFen(position);
        }
        EXPECT_GT(game.plies, static_cast<int>(game.positions.size()));
    }
}

}  // namespace
}  // namespace qev
