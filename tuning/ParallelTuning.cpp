#include "tuning/ParallelTuning.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>

#include "board/Random.h"
#include "search/Search.h"
#include "tuning/Evolution.h"
#include "tuning/GameFile.h"
#include "tuning/MatchScore.h"
#include "tuning/Population.h"
#include "tuning/ProgressLine.h"
#include "tuning/ToolFiles.h"

namespace qev {

volatile std::sig_atomic_t stopSignal = 0;

namespace {

extern "C" void onStopSignal(int signal) { stopSignal = signal; }

// The run's own draws: opponents and the seeds of games and mutations, in the order of the
// games. The same generator as the process-wide one, kept apart because the mutations draw
// from that one: however the games finish, this stream is drawn in one order.
class DrawStream {
public:
    explicit DrawStream(std::uint32_t seed) : state(seed) {}
    int next() { return nextRandom(state); }
    std::uint32_t nextSeed() {
        const auto high = static_cast<std::uint32_t>(next());
        return high << 15 | static_cast<std::uint32_t>(next());
    }

private:
    std::uint32_t state;
};

// A game in a file: its record whole, or of a game cut off the moves it has, left as a run
// stopped during a game leaves it (the next evolution run closes it). Returns false for a
// game cut off, after which nothing more is written.
bool writeGame(const char* fileName, const GameReport& report) {
    appendChecked(fileName, report.finished ? report.record : cutOffRecord(report.record));
    return report.finished;
}

// The worker's last line of output says why it failed.

int playParallelTest(int games, std::vector<GameOrder>& orders, std::vector<std::optional<GameReport>>& reports,
                     const ParallelOptions& options, GamePlayer& player, ProgressLine& progress, TestTotals* totals);

}  // namespace

int stopStatus(GamePlayer::Event event) { return event == GamePlayer::Event::Failed ? 1 : 128 + stopSignal; }

void setLimits(GameOrder& order, const ParallelOptions& options) {
    if (options.timeLimit > 0) order.timeLimit = options.timeLimit;
    if (options.moveLimit > 0) order.moveLimit = options.moveLimit;
    order.searchProfile = options.searchProfile;
}

void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a wait for the workers ends at once
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

std::string cutOffRecord(const std::string& record) {
    // A worker writes a move number and its move apart; a number without its move goes.
    std::size_t end = record.size();
    if (end > 0 && record[end - 1] == ' ') {
        std::size_t start = record.find_last_of(" \n", end - 2);
        start = start == std::string::npos ? 0 : start + 1;
        if (end - start >= 3 && record[end - 2] == '.') end = start;
    }
    return record.substr(0, end);
}

std::string failureNote(int id, const GameReport& report) {
    std::string last = report.console;
    while (!last.empty() && last.back() == '\n') last.pop_back();
    if (const std::size_t line = last.rfind('\n'); line != std::string::npos) last.erase(0, line + 1);
    return "the worker of game " + std::to_string(id) + " failed" + (last.empty() ? "" : ": " + last);
}

std::vector<GameOrder> testOrders(int games, const ParallelOptions& options) {
    const EvaluationParameters average = options.engine1 ? *options.engine1 : membersAverage();
    DrawStream draws(options.seed);
    std::vector<GameOrder> orders;
    for (int g = 1; g <= games; ++g) {
        GameOrder order = testGame(g);
        order.engine1 = average;
        order.engine1Tapered = options.engine1Tapered;
        order.engine2Tapered = options.engine2Tapered;
        order.engine1Network = options.engine1Network;
        order.engine2Network = options.engine2Network;
        setLimits(order, options);
        order.seed = draws.nextSeed();
        // Colours alternate, so a pair plays its start with each.
        if (g % 2 == 1) order.startMoves = pairStartMoves(options.starts, (g + 1) / 2, options.seed);
        else order.startMoves = orders.back().startMoves;
        orders.push_back(order);
    }
    return orders;
}

int runParallelTest(int games, const ParallelOptions& options, GamePlayer& player, TestTotals* totals) {
    if (games < 0) games = 0;
    std::vector<GameOrder> orders = testOrders(games, options);
    std::vector<std::optional<GameReport>> reports(orders.size());
    ProgressLine progress(options.progress, "test", games, 0, "games", options.consoleStream);
    try {
        // Created per run, before the first game, so a file that cannot be written costs no game.
        const char* const gameFile = options.gameFile.c_str();
        std::FILE* file = std::fopen(gameFile, "w");
        if (file == nullptr) checkWritable(gameFile);
        else closeChecked(file, gameFile);
        return playParallelTest(games, orders, reports, options, player, progress, totals);
    } catch (const FileWriteError& error) {
        player.stopAll();
        progress.finish(error.what());
        return FileWriteStatus;
    }
}

namespace {

int playParallelTest(int games, std::vector<GameOrder>& orders, std::vector<std::optional<GameReport>>& reports,
                     const ParallelOptions& options, GamePlayer& player, ProgressLine& progress, TestTotals* totals) {
    const char* const gameFile = options.gameFile.c_str();
    int next = 0;      // the next game to start
    int written = 0;   // games written to the file
    int running = 0;
    int finished = 0;
    int wins[2] = {0, 0};
    // Before any game the test stands at its start, with its bounds.
    SprtState sprt = options.sprt ? sprtState(*options.sprt, 0, 0, 0) : SprtState();
    // Writes the games that have ended, in their order; false once a cut-off game is written.
    // Once the ratio has decided, the games that ended beside the deciding pair are still
    // written and counted, up to the first one still being played.
    int decidingGames = 0;  // the games the ratio decided on; 0 while it has not
    const auto writeReady = [&]() {
        for (; written < games && reports[written]; ++written) {
            const GameReport& report = *reports[written];
            if (options.consoleLines) progress.console(testGameLine(written + 1) + report.console);
            if (!writeGame(gameFile, report)) return false;
            if (report.engine1Score == 1) ++wins[0];
            if (report.engine1Score == -1) ++wins[1];
            // Colours alternate, so a pair of games is the unit the ratio is updated by.
            if (options.sprt && decidingGames == 0 && (written + 1) % 2 == 0) {
                sprt = sprtState(*options.sprt, wins[0], written + 1 - wins[0] - wins[1], wins[1]);
                if (sprt.decision != SprtDecision::Continue) decidingGames = written + 1;
            }
        }
        return true;
    };
    const auto decided = [&] { return sprt.decision != SprtDecision::Continue; };
    while (written < games && !decided()) {
        for (; running < options.jobs && next < games && stopSignal == 0 && !decided(); ++next, ++running) {
            orders[next].start = std::time(nullptr);
            player.start(next + 1, orders[next]);
        }
        int id = 0;
        GameReport report;
        const GamePlayer::Event event = stopSignal != 0 ? GamePlayer::Event::Stopped : player.wait(WaitMilliseconds, id, report);
        if (event == GamePlayer::Event::Finished) {
            --running;
            ++finished;
            reports[id - 1] = std::move(report);
            writeReady();
            // A decided test needs none of the games still being played.
            if (decided()) player.stopAll();
        } else if (event != GamePlayer::Event::TimedOut) {
            std::string note = event == GamePlayer::Event::Failed ? failureNote(id, report) : "stopped";
            if (event == GamePlayer::Event::Failed) reports[id - 1] = std::move(report);
            for (auto& [stoppedId, stopped] : player.stopAll()) reports[stoppedId - 1] = std::move(stopped);
            writeReady();
            progress.finish(note.c_str());
            return stopStatus(event);
        }
        progress.update(finished, 0);
    }
    // Games that ended after one the decision cut off cannot be written in their order.
    const auto dropped = std::count_if(reports.begin() + written, reports.end(), [](const auto& r) { return r.has_value(); });
    // With no game, the two newlines that the one-game-at-a-time run writes before its totals anyway.
    const std::string totalLines = written == 0 ? "\n\n" : "";
    const int played = written;
    if (totals != nullptr) *totals = {played, wins[0], wins[1], sprt.decision};
    appendChecked(gameFile, totalLines + testTotals(played, wins[0], wins[1]));
    if (options.sprt) {
        const EloEstimate elo = estimateElo(wins[0], wins[1], played - wins[0] - wins[1]);
        char result[160];
        if (played == 0) std::snprintf(result, sizeof result, "after 0 games: no score\n");
        else std::snprintf(result, sizeof result, "after %d games: score %.1f%%, Elo %+.1f (95%% interval %+.1f to %+.1f)\n",
                           played, 100 * elo.score, elo.elo + 0.0, elo.low, elo.high);  // no "-0.0" for an even score
        const auto gameCount = [](long count) { return std::to_string(count) + (count == 1 ? " game" : " games"); };
        const long beside = decidingGames != 0 ? played - decidingGames : 0;
        std::string notes;
        if (beside > 0)
            notes += "decided after " + gameCount(decidingGames) + "; " + gameCount(beside) +
                     " more that ended beside them " + (beside == 1 ? "is" : "are") + " counted too\n";
        if (dropped > 0)
            notes += gameCount(dropped) + " that ended after a game the decision cut off " + (dropped == 1 ? "is" : "are") +
                     " not counted\n";
        progress.console("\n" + sprtLine(*options.sprt, sprt) + "\n" + notes + result);
    }
    progress.finish(nullptr);
    return 0;
}

// An entry of the evolution's plan: a match, or the end of a generation. Members are
// followed by identity: a set keeps its identity through the reversal, so a match in
// the next generation knows which earlier matches it waits for.
struct PlannedMatch {
    enum class Game { Waiting, Running, Done };
    bool endOfGeneration = false;
    int a = 0, b = 0;                  // member indices in this generation's order
    int identityA = 0, identityB = 0;
    int firstGame = 0;                 // the run's number of round 1
    std::uint32_t gameSeeds[2] = {};
    std::uint32_t mutationSeed = 0;
    Game games[2] = {Game::Waiting, Game::Waiting};
    GameOrder orders[2];
    GameReport reports[2];
};

class EvolutionPlan {
public:
    EvolutionPlan(int generations, const ParallelOptions& options, GamePlayer& player)
        : generations(generations), options(options), player(player), draws(options.seed) {}

    // Stops at the first write to the run's files that fails, keeping what was written.
    int run();

private:
    int play();
    bool drawNext();
    bool startNextGame();
    bool startable(std::size_t entry) const;
    void commitReady();
    void writeMatch(const PlannedMatch& match);
    int positionOf(int identity) const {
        return static_cast<int>(std::find(identityAt, identityAt + PopulationSize, identity) - identityAt);
    }
    int finish(GamePlayer::Event event, int id, GameReport& report);

    int generations;
    const ParallelOptions& options;
    GamePlayer& player;
    DrawStream draws;
    std::unique_ptr<Population> members = std::make_unique<Population>();
    int identityAt[PopulationSize] = {};  // by position in the population as it stands
    std::deque<PlannedMatch> plan;        // drawn and not yet applied, in the run's order
    int drawnGenerations = 0;
    int nextToDraw = 0;
    int plannedEnds = 0;  // ends of generations in the plan: each reverses the order once more
    int nextGameNumber = 1;
    int running = 0;
    int gamesDone = 0;
    int matchesDone = 0;
    std::unique_ptr<ProgressLine> progress;
};

// Draws the next entry of the run, as the one-game-at-a-time run would meet it.
bool EvolutionPlan::drawNext() {
    if (drawnGenerations >= generations) return false;
    PlannedMatch entry;
    if (nextToDraw >= PopulationSize - 1) {
        entry.endOfGeneration = true;
        ++plannedEnds;
        ++drawnGenerations;
        nextToDraw = 0;
        plan.push_back(entry);
        return true;
    }
    const int a = nextToDraw++;
    const int b = drawOpponent(a, draws.next());
    const auto identity = [this](int position) {
        return identityAt[plannedEnds % 2 == 1 ? PopulationSize - 1 - position : position];
    };
    entry.a = a;
    entry.b = b;
    entry.identityA = identity(a);
    entry.identityB = identity(b);
    entry.firstGame = nextGameNumber;
    nextGameNumber += 2;
    for (std::uint32_t& seed : entry.gameSeeds) seed = draws.nextSeed();
    entry.mutationSeed = draws.nextSeed();
    plan.push_back(entry);
    return true;
}

// A match waits while an earlier match of either of its members is not applied yet.
bool EvolutionPlan::startable(std::size_t entry) const {
    const PlannedMatch& match = plan[entry];
    for (std::size_t e = 0; e < entry; ++e) {
        const PlannedMatch& earlier = plan[e];
        if (earlier.endOfGeneration) continue;
        for (int identity : {earlier.identityA, earlier.identityB})
            if (identity == match.identityA || identity == match.identityB) return false;
    }
    return true;
}

bool EvolutionPlan::startNextGame() {
    for (;;) {
        for (std::size_t e = 0; e < plan.size(); ++e) {
            PlannedMatch& match = plan[e];
            if (match.endOfGeneration || !startable(e)) continue;
            for (int round = 0; round < 2; ++round) {
                if (match.games[round] != PlannedMatch::Game::Waiting) continue;
                GameOrder& order = match.orders[round];
                order = evolutionGame(match.a, match.b, round + 1);
                order.engine1 = (*members)[positionOf(match.identityA)];
                order.engine2 = (*members)[positionOf(match.identityB)];
                setLimits(order, options);
                order.seed = match.gameSeeds[round];
                order.start = std::time(nullptr);
                match.games[round] = PlannedMatch::Game::Running;
                player.start(match.firstGame + round, order);
                return true;
            }
        }
        // Nothing can start: look further ahead, a generation's matches at most.
        const auto matches = std::count_if(plan.begin(), plan.end(), [](const PlannedMatch& m) { return !m.endOfGeneration; });
        if (matches >= PopulationSize - 1 || !drawNext()) return false;
    }
}

void EvolutionPlan::writeMatch(const PlannedMatch& match) {
    // A game cut off by an earlier run ends before this match's games follow it.
    closeInterruptedGame(EvolutionFileName);
    for (int round = 0; round < 2; ++round) {
        if (match.games[round] != PlannedMatch::Game::Done) return;
        progress->console(evolutionGameLine(match.orders[round], match.firstGame + round) + match.reports[round].console);
        if (!writeGame(EvolutionFileName, match.reports[round])) return;
    }
}

// Applies the plan's entries whose games are all done, in order, and records each state
// the one-game-at-a-time run would record.
void EvolutionPlan::commitReady() {
    while (!plan.empty()) {
        PlannedMatch& front = plan.front();
        if (front.endOfGeneration) {
            // The identities follow their sets through the reversal.
            std::reverse(identityAt, identityAt + PopulationSize);
            --plannedEnds;
            endGeneration(*members);
        } else {
            if (front.games[0] != PlannedMatch::Game::Done || front.games[1] != PlannedMatch::Game::Done) return;
            writeMatch(front);
            // Each match's mutations have a stream of their own, so the result does not depend
            // on which games happened to end first.
            seedRandom(front.mutationSeed);
            replaceAfterMatch(*members, front.a, front.b, front.reports[0].engine1Score + front.reports[1].engine1Score);
            ++matchesDone;
            if (front.a + 1 < PopulationSize - 1) writeMembers(front.a + 1, *members);
        }
        plan.pop_front();
    }
}

int EvolutionPlan::finish(GamePlayer::Event event, int id, GameReport& report) {
    const auto record = [this](int gameId, GameReport& stopped) {
        for (PlannedMatch& match : plan) {
            if (match.endOfGeneration || gameId < match.firstGame || gameId > match.firstGame + 1) continue;
            match.reports[gameId - match.firstGame] = std::move(stopped);
        }
    };
    const std::string note = event == GamePlayer::Event::Failed ? failureNote(id, report) : "stopped";
    if (event == GamePlayer::Event::Failed) record(id, report);
    for (auto& [stoppedId, stopped] : player.stopAll()) record(stoppedId, stopped);
    // The first match not applied is the header of the members file; its games go to the
    // game file as far as they were played.
    if (!plan.empty() && !plan.front().endOfGeneration) {
        PlannedMatch& front = plan.front();
        for (int round = 0; round < 2; ++round) {
            if (front.games[round] == PlannedMatch::Game::Running) {
                front.games[round] = PlannedMatch::Game::Done;
                front.reports[round].finished = false;
            }
        }
        writeMatch(front);
    }
    progress->finish(note.c_str());
    return stopStatus(event);
}

int EvolutionPlan::run() {
    try {
        return play();
    } catch (const FileWriteError& error) {
        player.stopAll();
        if (progress) progress->finish(error.what());
        else std::fprintf(stderr, "evolution: %s\n", error.what());
        return FileWriteStatus;
    }
}

int EvolutionPlan::play() {
    seedRandom(options.seed);
    const int a = resumePopulation(*members);
    for (int p = 0; p < PopulationSize; ++p) identityAt[p] = p;
    nextToDraw = a;
    const int firstMatches = std::max(PopulationSize - 1 - a, 0);
    const int totalMatches = generations > 0 ? firstMatches + (generations - 1) * (PopulationSize - 1) : 0;
    progress = std::make_unique<ProgressLine>(options.progress, "evolution", 2 * totalMatches, totalMatches, "games",
                                              options.consoleStream);
    // Saved first, as before every match, so an interrupted run plays this match again.
    if (generations > 0 && a < PopulationSize - 1) writeMembers(a, *members);

    for (;;) {
        commitReady();
        if (stopSignal != 0) {
            GameReport none;
            return finish(GamePlayer::Event::Stopped, 0, none);
        }
        while (running < options.jobs && startNextGame()) ++running;
        if (plan.empty() && !drawNext()) break;
        if (running == 0) continue;  // only ends of generations are left to apply
        int id = 0;
        GameReport report;
        const GamePlayer::Event event = player.wait(WaitMilliseconds, id, report);
        if (event == GamePlayer::Event::Finished) {
            --running;
            ++gamesDone;
            for (PlannedMatch& match : plan) {
                if (match.endOfGeneration || id < match.firstGame || id > match.firstGame + 1) continue;
                match.games[id - match.firstGame] = PlannedMatch::Game::Done;
                match.reports[id - match.firstGame] = std::move(report);
            }
        } else if (event != GamePlayer::Event::TimedOut) {
            return finish(event, id, report);
        }
        progress->update(gamesDone, matchesDone);
    }
    progress->update(gamesDone, matchesDone);
    progress->finish(nullptr);
    return 0;
}

}  // namespace

int runParallelEvolution(int generations, const ParallelOptions& options, GamePlayer& player) {
    try {
        checkEvolutionFiles();
    } catch (const FileWriteError& error) {
        std::fprintf(stderr, "evolution: %s\n", error.what());
        return FileWriteStatus;
    }
    EvolutionPlan plan(generations, options, player);
    return plan.run();
}

}  // namespace qev
