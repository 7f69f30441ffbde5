#pragma once
// The test and evolution tools with several games at once. Each game is played by a
// worker; this side alone draws, keeps the population and writes the files, in the order
// a one-game-at-a-time run would, so every file reads as that run's would.

#include <csignal>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "search/SearchProfile.h"
#include "tuning/GameFile.h"
#include "tuning/GameOrder.h"
#include "tuning/Openings.h"
#include "tuning/Sprt.h"

namespace qev {

// Set by the tools' handler of SIGINT and SIGTERM to the signal's number; a run stops its
// games and leaves its files whole once it is set.
extern volatile std::sig_atomic_t stopSignal;
void catchStopSignals();

// How a run has its games played: by worker processes (WorkerPool), or by a stand-in.
struct GamePlayer {
    enum class Event { Finished, Failed, TimedOut, Stopped };
    // Starts game id (the run's game number).
    std::function<void(int id, const GameOrder& order)> start;
    // Waits up to timeoutMs for a started game to end. Finished and Failed give its id and
    // report; Stopped comes once stopSignal is set.
    std::function<Event(int timeoutMs, int& id, GameReport& report)> wait;
    // Ends every game still being played and gives each one's report, cut off.
    std::function<std::vector<std::pair<int, GameReport>>()> stopAll;
};

struct ParallelOptions {
    int jobs = 1;
    int timeLimit = 0;  // ms per move; 0 for the tool's own
    int moveLimit = 0;  // full moves a side; 0 for the tools' 120
    SearchProfile searchProfile = SearchProfile::Designed;  // of both engines of every game
    std::uint32_t seed = 0;
    bool progress = true;  // the live line on standard error
    bool consoleLines = true;  // each test game's console lines
    // Where the console lines and a test's closing report go: standard error for a tool whose
    // standard output is a file.
    std::FILE* consoleStream = stdout;
    // A test stops once the ratio leaves its bounds after a pair of games.
    std::optional<SprtTest> sprt;
    // A test's engine 1 plays these weights instead of the members file's average, and its
    // games go to gameFile.
    std::optional<EvaluationParameters> engine1;
    // Both engines' tapered sets for the strong profile, where given.
    std::optional<TaperedWeights> engine1Tapered;
    std::optional<TaperedWeights> engine2Tapered;
    // Both engines' networks, as a game's order names them (empty: the built-in one).
    std::string engine1Network;
    std::string engine2Network;
    std::string gameFile = TestingFileName;
    // Where a test's games start: both games of a pair from the same moves. None by default.
    GameStarts starts;
};

// What a test played: its games, and engine 1's wins and losses.
struct TestTotals {
    int games = 0;
    int engine1Wins = 0;
    int engine2Wins = 0;
    SprtDecision decision = SprtDecision::Continue;  // of the ratio, with a sequential test
};

// Exit statuses: 0, 1 when a worker failed, 128 + the signal when stopped.
int runParallelTest(int games, const ParallelOptions& options, GamePlayer& player, TestTotals* totals = nullptr);
int runParallelEvolution(int generations, const ParallelOptions& options, GamePlayer& player);

// The orders of a test run's games, for workers that another tool runs. The random plies are
// drawn from the run's seed, so the same seed gives the same starts.
std::vector<GameOrder> testOrders(int games, const ParallelOptions& options);

// The progress line refreshes at least this often while games run.
inline constexpr int WaitMilliseconds = 500;
// A run's exit status when its games ended early: 1 when a worker failed, 128 + the signal when stopped.
int stopStatus(GamePlayer::Event event);
// The run's own time and move limits, where it sets them, in place of the tool's, and its search profile.
void setLimits(GameOrder& order, const ParallelOptions& options);

// "the worker of game N failed", with the last line the worker wrote, which says why.
std::string failureNote(int id, const GameReport& report);

// What is kept of a game cut off while its worker wrote: whole moves only.
std::string cutOffRecord(const std::string& record);

}  // namespace qev
