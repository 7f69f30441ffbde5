/*
 * Runs the SPSA tuner against a scripted game player, so its arithmetic, pairing, stopping and
 * state file can be checked without an engine process. A started order goes into a queue; each
 * wait takes the oldest one and scores it at once by comparing the two sides' margins. The tests
 * own the queue and the game count and lend them to the player by reference, so both carry over
 * from one run to the next. The stop signal is global and outlives a run too, so it has to be
 * cleared before a stopped run can go on.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/Process.h"
#include "tuning/ParallelTuning.h"
#include "tuning/Spsa.h"

namespace qev {
namespace {

using testing::readFile;
using testing::TempDirectory;

constexpr StrongParameter Target = StrongParameter::ReverseFutilityMargin;
constexpr int TargetValue = 140;

// Plays each game at once: the side whose margin is nearer TargetValue wins, so the tuner has
// one thing to find. Stops the run (as SIGINT would) at the wait after stopAfter games.
GamePlayer nearerWins(std::vector<GameOrder>& running, int& played, int stopAfter = 0,
                      std::vector<GameOrder>* started = nullptr) {
    // The callbacks hold references to running and played and the started pointer, so the caller's
    // variables must outlive the player.
    GamePlayer player;
    player.start = [&running, started](int id, const GameOrder& order) {
        running.push_back(order);
        // The id is kept in the order's round field, which is how wait can later say which game
        // finished.
        running.back().round = id;
        if (started != nullptr) started->push_back(running.back());
    };
    player.wait = [&running, &played, stopAfter](int, int& id, GameReport& report) {
        // Checked before a game is taken from the queue, so exactly stopAfter games have been
        // scored when the stop comes. A stopAfter of 0 turns this off.
        if (stopAfter != 0 && played == stopAfter) stopSignal = SIGINT;
        if (stopSignal != 0) return GamePlayer::Event::Stopped;
        if (running.empty()) return GamePlayer::Event::TimedOut;
        const GameOrder order = running.front();
        running.erase(running.begin());
        id = order.round;
        const int one = std::abs((*order.engine1Search)[Target] - TargetValue);
        const int two = std::abs((*order.engine2Search)[Target] - TargetValue);
        report.finished = true;
        // The score is engine 1's, whatever its colour: margins 150 and 120 lie 10 and 20 from
        // 140, giving 1; equal distances give a draw, 0.
        report.engine1Score = one < two ? 1 : one > two ? -1 : 0;
        ++played;
        return GamePlayer::Event::Finished;
    };
    // Queued games are dropped with no reports, so nothing unfinished is scored or left for the
    // next player sharing the queue.
    player.stopAll = [&running]() {
        running.clear();
        return std::vector<std::pair<int, GameReport>>();
    };
    return player;
}

SpsaOptions options(const TempDirectory& directory, int pairs, int jobs) {
    SpsaOptions spsa;
    spsa.games.jobs = jobs;
    spsa.games.progress = false;
    spsa.games.seed = 11;
    spsa.games.starts.openings = {{"e2e4", "e7e5"}, {"d2d4", "d7d5"}, {"c2c4"}};
    spsa.schedule.pairs = pairs;
    spsa.schedule.learningRate = 0.05;
    spsa.statePath = directory.file("spsa.txt");
    return spsa;
}

TEST(Spsa, MovesTheValuesTowardsTheSideThatScores) {
    const TempDirectory directory;
    const SpsaOptions spsa = options(directory, 400, 4);
    SpsaState state = SpsaState::start(400);
    std::vector<GameOrder> running, started;
    int played = 0;
    GamePlayer player = nearerWins(running, played, 0, &started);
    ASSERT_EQ(runSpsa(spsa, state, player), 0);
    EXPECT_EQ(played, 800);
    EXPECT_EQ(state.pairsPlayed, 400);
    EXPECT_NEAR(state.rounded()[Target], TargetValue, 15);
    std::string error;
    const auto read = readSpsaState(readFile(spsa.statePath), error);
    ASSERT_TRUE(read.has_value()) << error;
    // Compared exactly, so the file has to keep the values as they are and not just their rounded
    // form.
    EXPECT_EQ(read->values, state.values);
    // A pair is one start with each colour, the same sides in both games; every game the strong profile's.
    ASSERT_EQ(started.size(), 800u);
    // Even with four jobs the starts must come pair by pair, so entries 0 and 1 are one pair, 2
    // and 3 the next.
    for (std::size_t game = 0; game < started.size(); game += 2) {
        const GameOrder &first = started[game], &second = started[game + 1];
        EXPECT_TRUE(first.engine1White && !second.engine1White);
        EXPECT_EQ(first.startMoves, second.startMoves);
        EXPECT_FALSE(first.startMoves.empty());
        EXPECT_EQ(first.engine1Search, second.engine1Search);
        EXPECT_EQ(first.engine2Search, second.engine2Search);
        EXPECT_EQ(first.searchProfile, SearchProfile::Strong);
    }
    EXPECT_NE(started[0].startMoves, started[2].startMoves);
}

TEST(Spsa, PairsAreNudgedBothWaysWithinRange) {
    SpsaSchedule schedule;
    schedule.pairs = 100;
    SpsaState state = SpsaState::start(100);
    // Puts one value on its lower bound, where a nudge downwards has no room. The literal 4 has to
    // remain this parameter's row in TunableConstants.
    state.values[static_cast<int>(StrongParameter::LateMoveCount1)] = TunableConstants[4].low;
    for (const int pair : {1, 50, 100}) {
        const SpsaPair sides = spsaPair(state, schedule, 7, pair);
        EXPECT_EQ(sides.number, pair);
        for (int i = 0; i < StrongParameterCount; ++i) {
            const TunableConstant& constant = TunableConstants[i];
            EXPECT_GE(sides.nudges[i], constant.step);
            EXPECT_TRUE(sides.signs[i] == 1 || sides.signs[i] == -1);
            for (const int value : {sides.plus.values[i], sides.minus.values[i]}) {
                EXPECT_GE(value, constant.low);
                EXPECT_LE(value, constant.high);
            }
            // The parameter on its bound is left out, since clamping can change the gap between
            // its two sides.
            if (i != static_cast<int>(StrongParameter::LateMoveCount1)) {
                EXPECT_EQ((sides.plus.values[i] > sides.minus.values[i]) ? 1 : -1, sides.signs[i]) << constant.name;
            }
        }
        // The last pair's nudge is the step itself; the same seed and pair draw the same signs.
        if (pair == 100) {
            EXPECT_DOUBLE_EQ(sides.nudges[0], TunableConstants[0].step);
        }
        EXPECT_EQ(spsaPair(state, schedule, 7, pair).signs, sides.signs);
    }
    EXPECT_NE(spsaPair(state, schedule, 7, 1).signs, spsaPair(state, schedule, 8, 1).signs);
}

TEST(Spsa, AStoppedRunGoesOnFromItsFileAsIfNeverStopped) {
    const TempDirectory whole, parts;
    SpsaState once = SpsaState::start(30);
    std::vector<GameOrder> running;
    int played = 0;
    GamePlayer player = nearerWins(running, played);
    ASSERT_EQ(runSpsa(options(whole, 30, 1), once, player), 0);

    SpsaState first = SpsaState::start(30);
    // The uninterrupted run left the count at 60, which would never equal the stop at 30.
    played = 0;
    GamePlayer stopping = nearerWins(running, played, 30);
    EXPECT_EQ(runSpsa(options(parts, 30, 1), first, stopping), 128 + SIGINT);
    // While this is set, wait reports Stopped every time, and the resumed run would end before its
    // first result.
    stopSignal = 0;
    std::string error;
    auto resumed = readSpsaState(readFile(options(parts, 30, 1).statePath), error);
    ASSERT_TRUE(resumed.has_value()) << error;
    // 30 games finished in the order they started make 15 whole pairs, so no half-played pair is
    // at stake here.
    EXPECT_EQ(resumed->pairsPlayed, 15);
    GamePlayer rest = nearerWins(running, played);
    ASSERT_EQ(runSpsa(options(parts, 30, 1), *resumed, rest), 0);
    EXPECT_EQ(spsaStateText(*resumed), spsaStateText(once));
    EXPECT_EQ(readFile(options(parts, 30, 1).statePath), spsaStateText(once));
}

TEST(Spsa, StateFilesThatCannotBeReadAreRefused) {
    const std::string good = spsaStateText(SpsaState::start(10));
    const std::string delta = "DeltaMargin " + std::to_string(StrongParameters()[StrongParameter::DeltaMargin]);
    std::string error;
    ASSERT_TRUE(readSpsaState(good, error).has_value()) << error;
    // Changes the first match only. If the text isn't found, replace throws std::out_of_range, so
    // a changed file format can't quietly leave a case unaltered.
    const auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::pair<std::string, std::string> cases[] = {
        {"", "no \"pairs P of N\" line"},
        {replaced("pairs 0 of 10", "pairs 11 of 10"), "line 1: expected \"pairs P of N\""},
        {replaced(delta + "\n", ""), "no value of DeltaMargin"},
        {replaced(delta, "DeltaMargin 601"), "line 14: DeltaMargin needs a number from 0 to 600"},
        {replaced(delta, "DeltaMargin 2x"), "line 14: DeltaMargin needs a number"},
        {replaced("DeltaMargin", "Delta"), "line 14: unknown parameter \"Delta\""},
        {good + "DeltaMargin 1\n", "line 15: DeltaMargin given twice"},
    };
    for (const auto& [text, message] : cases) {
        // Keeps a message from the previous case from passing for this one.
        error.clear();
        EXPECT_FALSE(readSpsaState(text, error).has_value()) << text;
        // Tests for a prefix, so an expected message may leave off its ending, as the "2x" case
        // does with the range.
        EXPECT_EQ(error.rfind(message, 0), 0u) << error;
    }
}

}  // namespace
}  // namespace qev
