/*
 * Runs self-play with a fake player and reads the written games back. The player keeps started
 * games on a stack and ends the newest first, so runSelfPlay has to put the records back into
 * round order. The test opens and closes the output file itself, and readPgn then gives the
 * rounds, judged results and SAN moves to compare.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/Process.h"
#include "tuning/MatchScore.h"
#include "tuning/SelfPlay.h"

namespace qev {
namespace {

// Ends the games last started first; each game's moves tell its round, so a record that
// goes to the wrong place shows.
GamePlayer lastFirst(std::vector<std::pair<int, GameOrder>>& running, std::vector<GameOrder>& seen) {
    // The lambdas hold running and seen by reference, so both must outlive the player. running has
    // the unfinished games only, while seen keeps each order for the checks at the end.
    GamePlayer player;
    player.start = [&](int id, const GameOrder& order) {
        running.emplace_back(id, order);
        seen.push_back(order);
    };
    player.wait = [&](int, int& id, GameReport& report) {
        if (running.empty()) return GamePlayer::Event::TimedOut;
        // Copied, because pop_back destroys the entry and names bound to it by reference would
        // dangle.
        const auto [gameId, order] = running.back();
        running.pop_back();
        id = gameId;
        report.finished = true;
        report.record = "[Round \"" + std::to_string(order.round) + "\"]\n[MoveLimit \"" +
                        std::to_string(order.moveLimit) + "\"]\n\n1. e2e4 e7e5 " +
                        (order.round % 2 ? "2. g1f3 " : "") + "*\n\n";
        return GamePlayer::Event::Finished;
    };
    player.stopAll = [&]() {
        running.clear();
        return std::vector<std::pair<int, GameReport>>();
    };
    return player;
}

TEST(SelfPlay, WritesStandardGamesOfTheDefaultsInTheirOrder) {
    std::vector<std::pair<int, GameOrder>> running;
    std::vector<GameOrder> seen;
    GamePlayer player = lastFirst(running, seen);
    ParallelOptions options;
    // Fewer jobs than games, but enough for overlap: with three games running, round 3 ends before
    // rounds 1 and 2.
    options.jobs = 3;
    options.timeLimit = 7;
    options.moveLimit = 1;
    options.progress = false;
    testing::TempDirectory directory;
    const std::string name = directory.file("games.pgn");
    std::FILE* out = std::fopen(name.c_str(), "w");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(runSelfPlay(4, options, player, out, "games.pgn"), 0);
    // runSelfPlay leaves the stream open for its caller. Closing it flushes the buffer, without
    // which the reading below could miss records.
    std::fclose(out);
    const PgnFile file = readPgn(testing::readFile(name));
    ASSERT_EQ(file.games.size(), 4u);
    for (int g = 0; g < 4; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(file.games[g].round, std::to_string(g + 1));
        // Odd rounds go past the limit of one move a side: Black, to move, gave up.
        EXPECT_EQ(file.games[g].result, g % 2 == 0 ? "1-0" : "1/2-1/2");
        EXPECT_EQ(file.games[g].moveText, g % 2 == 0 ? "1. e4 e5 2. Nf3" : "1. e4 e5");
    }
    ASSERT_EQ(seen.size(), 4u);
    const EvaluationParameters defaults;
    for (const GameOrder& order : seen) {
        EXPECT_EQ(order.timeLimit, 7);
        EXPECT_TRUE(order.moveLimitTag);
        for (std::uint32_t t = 0; t < TunableCount; ++t) {
            EXPECT_EQ(order.engine1.tunableWeight(t), defaults.tunableWeight(t));
            EXPECT_EQ(order.engine2.tunableWeight(t), defaults.tunableWeight(t));
        }
    }
}

}  // namespace
}  // namespace qev
