/*
 * Runs evolutions, match tests and self-play against players that invent their games inside the
 * process, then checks the files and console text left behind. A player gives the run three
 * callbacks: start takes a game order, wait hands back one ended game or reports a stop, and
 * stopAll ends the rest. A run of one game at a time supplies the reference, and runs with several
 * jobs, whose games end out of order, must leave the same bytes. InDirectory surrounds the runs
 * that write files, because the current directory and stopSignal belong to the whole process. The
 * later tests take cut-off records, game orders and console results by themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frontend/Engine.h"
#include "search/Search.h"
#include "support/Process.h"
#include "support/Texts.h"
#include "tuning/GameOrder.h"
#include "tuning/ParallelTuning.h"
#include "tuning/Population.h"
#include "tuning/SelfPlay.h"
#include "tuning/WorkerPool.h"

namespace qev {
namespace {

using testing::lines;
using testing::readFile;
using testing::TempDirectory;

// Plays games in the test's process at once: each result is a function of the two sets and
// the colours, so a match given the wrong versions of its members changes the population;
// the games end in an order of the stand-in's own, rarely the order they started in.
class StandIn {
public:
    // A stopAtStart of 0 never stops the run: the count of starts is raised before it is compared,
    // so the first value it can match is 1.
    explicit StandIn(std::uint32_t shuffle, int stopAtStart = 0) : state(shuffle), stopAtStart(stopAtStart) {}

    // The callbacks hold a pointer to this object, so it must outlive the GamePlayer returned
    // here, and what they record stays readable in it after the run.
    GamePlayer player() {
        GamePlayer player;
        player.start = [this](int id, const GameOrder& order) {
            running.emplace_back(id, order);
            started.push_back(id);
            orders.push_back(order);
            mostAtOnce = std::max(mostAtOnce, running.size());
            // Sets the flag directly instead of raising a signal, so the stop falls at an exact
            // start and the test can be repeated. The game just started is already among the
            // running ones.
            if (++starts == stopAtStart) stopSignal = SIGINT;
        };
        player.wait = [this](int, int& id, GameReport& report) {
            // Comes before a game is picked: once the flag is set no further game finishes, and
            // those still running can leave only through stopAll.
            if (stopSignal != 0) return GamePlayer::Event::Stopped;
            if (running.empty()) return GamePlayer::Event::TimedOut;
            // A linear congruential step that wraps modulo 2^32. The same shuffle value therefore
            // always gives the same order of endings.
            state = state * 69069u + 1u;
            // Takes the high bits, as the low bits of such a generator repeat after a short
            // period. From state 1 the step gives 69070, which shifts down to 1: index 1 of three
            // running games, index 0 of a single one.
            const std::size_t pick = (state >> 16) % running.size();
            id = running[pick].first;
            // The report must be made before the erase below, since it reads the order stored in
            // the element that goes away.
            report = play(running[pick].second, true);
            running.erase(running.begin() + static_cast<long>(pick));
            return GamePlayer::Event::Finished;
        };
        // Hands back the games under way as unfinished, in the order they started, since erasing
        // one keeps the order of the others.
        player.stopAll = [this]() {
            std::vector<std::pair<int, GameReport>> reports;
            for (const auto& [id, order] : running) reports.emplace_back(id, play(order, false));
            running.clear();
            return reports;
        };
        return player;
    }

    // Depends on nothing but the colours and the two weight sets, so a test can work out a game's
    // result without playing it, and the result does not change with the moment the game ends.
    static int score(const GameOrder& order) {
        std::uint32_t hash = order.engine1White ? 7 : 3;
        for (std::uint32_t t = 0; t < TunableCount; ++t) {
            // Adding 200 keeps weights down to -200 from going negative before they are turned
            // into an unsigned number.
            hash = hash * 31 + static_cast<std::uint32_t>(order.engine1.tunableWeight(t) + 200);
            hash = hash * 17 + static_cast<std::uint32_t>(order.engine2.tunableWeight(t) + 200);
        }
        // The remainder 0, 1 or 2 becomes -1, 0 or 1. The cast has to come before the subtraction,
        // which in unsigned arithmetic would wrap for 0.
        return static_cast<int>(hash % 3) - 1;
    }

    std::vector<int> started;
    std::vector<GameOrder> orders;  // as they were started
    // Counted just after a start, so it reaches the number of jobs only if the run really fills
    // all its places.
    std::size_t mostAtOnce = 0;

private:
    // An unfinished game returns early: its record has no closing "*", its console no win text,
    // and its score stays as GameReport sets it up.
    static GameReport play(const GameOrder& order, bool finished) {
        GameReport report;
        report.record = "[Round \"" + std::to_string(order.round) + "\"]\n[White \"" + order.whiteName +
                        "\"]\n[Black \"" + order.blackName + "\"]\n\n1. e2e4 e7e5 ";
        report.console = ".";
        report.finished = finished;
        if (!finished) return report;
        report.engine1Score = score(order);
        report.record += "*\n\n";
        if (report.engine1Score != 0)
            report.console += "\n" + (report.engine1Score > 0 ? order.engine1WinText : order.engine2WinText) + "\n";
        return report;
    }

    // Pairs of game id and order, oldest start first.
    std::vector<std::pair<int, GameOrder>> running;
    std::uint32_t state;
    int stopAtStart;
    int starts = 0;
};

// A run in a directory of its own, with standard output and error kept out of the test's.
struct InDirectory {
    // The old directory is saved in the initializer, before the body changes it. Two of these must
    // not overlap: googletest allows one capture of standard output at a time, and the directory
    // and stopSignal are shared by the process.
    explicit InDirectory(const std::string& directory) : previous(std::filesystem::current_path()) {
        std::filesystem::current_path(directory);
        // A stop left over from an earlier run would end this one before its first game finished.
        stopSignal = 0;
        ::testing::internal::CaptureStdout();
    }
    ~InDirectory() {
        // Ends the capture that is running at this moment, so one must still be active when the
        // object goes; callers that take the text earlier start a new capture for this line.
        console = ::testing::internal::GetCapturedStdout();
        stopSignal = 0;
        std::filesystem::current_path(previous);
    }
    // A copy would end the capture and restore the directory a second time.
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

    std::filesystem::path previous;
    std::string console;
};

// Leaves the other options at their defaults, so two runs set up here differ in nothing but jobs
// and seed.
ParallelOptions optionsFor(int jobs, std::uint32_t seed) {
    ParallelOptions options;
    options.jobs = jobs;
    options.seed = seed;
    options.progress = false;
    return options;
}

// The files' whole contents, so that comparing two runs compares them byte for byte.
struct EvolutionFiles {
    std::string members, average, games;
};

EvolutionFiles evolutionFiles(const TempDirectory& directory) {
    return {readFile(directory.file(MembersFileName)), readFile(directory.file(AverageFileName)),
            readFile(directory.file("Evolution.pgn"))};
}

// The directory is entered before the run starts and left after its status is known. Calling this
// again on the same directory continues from the members file found there, which is how the tests
// resume a run.
int evolve(const TempDirectory& directory, int generations, int jobs, std::uint32_t seed, StandIn& standIn) {
    InDirectory run(directory.path());
    GamePlayer player = standIn.player();
    return runParallelEvolution(generations, optionsFor(jobs, seed), player);
}

// Moves on by one character after each match, so overlapping matches count too: "aa" is found
// twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The run with one job cannot have its games end out of order, so its files serve as the reference
// for the others.
TEST(ParallelEvolution, WritesTheSameFilesWhateverTheJobsAndTheOrderGamesEnd) {
    // Two generations: the second's first matches start while the first's last ones play.
    TempDirectory sequential;
    StandIn oneAtATime(1);
    ASSERT_EQ(evolve(sequential, 2, 1, 42, oneAtATime), 0);
    const EvolutionFiles expected = evolutionFiles(sequential);
    // Each generation plays 49 matches of two games, 98 games, and each finished game ends with
    // this mark: 196 in all.
    EXPECT_EQ(occurrences(expected.games, "*\n\n"), 2u * 98u);
    EXPECT_EQ(occurrences(expected.average, "TOTAL DESVIATION="), 3u);  // the new population, then each generation
    // The first line of the members file counts the matches already applied in the current
    // generation; 0 means that none is half done.
    EXPECT_EQ(lines(expected.members).front(), "0");

    for (int jobs : {2, 7, 15}) {
        SCOPED_TRACE(jobs);
        TempDirectory parallel;
        // Another shuffle for each number of jobs, 1954 for two of them, so that the games also
        // end in different orders.
        StandIn many(static_cast<std::uint32_t>(jobs) * 977u);
        ASSERT_EQ(evolve(parallel, 2, jobs, 42, many), 0);
        const EvolutionFiles files = evolutionFiles(parallel);
        EXPECT_EQ(files.members, expected.members);
        EXPECT_EQ(files.average, expected.average);
        EXPECT_EQ(files.games, expected.games);
        // Guards the comparison itself: a run that quietly played fewer games at once would match
        // the reference without testing anything. It also shows that the limit was not passed.
        EXPECT_EQ(many.mostAtOnce, static_cast<std::size_t>(jobs));
    }

    // Another seed gives another run: the draws are the run's own.
    TempDirectory other;
    // The same shuffle as the reference run, which leaves the seed, 43 instead of 42, as the one
    // difference.
    StandIn third(1);
    ASSERT_EQ(evolve(other, 2, 1, 43, third), 0);
    EXPECT_NE(evolutionFiles(other).members, expected.members);
}

TEST(ParallelEvolution, InterruptedRunLeavesAStateTheSequentialRunHoldsAndResumesThere) {
    TempDirectory parallel;
    // Stops as game 30 starts. With nine jobs at most nine games are then running, so at least 21
    // have ended, some perhaps ahead of games from earlier matches.
    StandIn interrupted(5, 30);
    // The shell's convention for a program ended by a signal: 128 plus the signal's number.
    EXPECT_EQ(evolve(parallel, 1, 9, 77, interrupted), 128 + SIGINT);
    const EvolutionFiles cut = evolutionFiles(parallel);
    // The number of matches applied before the stop. The bounds below make sure that the cut falls
    // inside the generation, with matches both behind and ahead of it.
    const int header = std::stoi(lines(cut.members).front());
    ASSERT_GT(header, 0);
    ASSERT_LT(header, 49);

    // One game at a time, stopped as the match of that header starts: the same members file.
    TempDirectory sequential;
    // Two games for each applied match, then the next start. With a header of 8, for example, 16
    // games have ended and the 17th is starting when the stop comes.
    StandIn oneAtATime(5, 2 * header + 1);
    EXPECT_EQ(evolve(sequential, 1, 1, 77, oneAtATime), 128 + SIGINT);
    EXPECT_EQ(evolutionFiles(sequential).members, cut.members);
    EXPECT_EQ(evolutionFiles(sequential).average, cut.average);

    // The game file holds the applied matches whole, then the header's match as far as it went:
    // its first round, and its second when the first is whole; the last game is left open.
    const std::string sequentialGames = evolutionFiles(sequential).games;
    // Cuts just behind the last finished game, the mark being three characters long, and so drops
    // the game the sequential run left open.
    const std::string applied = sequentialGames.substr(0, sequentialGames.rfind("*\n\n") + 3);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // file begins with that text. It is an ASSERT because the substr below relies on it.
    ASSERT_EQ(cut.games.rfind(applied, 0), 0u);
    EXPECT_EQ(occurrences(applied, "*\n\n"), 2u * static_cast<std::size_t>(header));
    const std::string open = cut.games.substr(applied.size());
    // The header counts from 0 and the members' names from 1, so the next match opens with Member
    // header + 1 as White.
    const std::string matchStart = "[Round \"1\"]\n[White \"Member " + std::to_string(header + 1) + "\"]";
    EXPECT_EQ(open.rfind(matchStart, 0), 0u) << open;
    // One more game opened than closed: exactly one is left hanging, whether or not the match's
    // first round was finished.
    EXPECT_EQ(occurrences(open, "[Round"), 1u + occurrences(open, "*\n\n"));
    EXPECT_LE(occurrences(open, "*\n\n"), 1u);
    EXPECT_EQ(open.substr(open.size() - 5), "e7e5 ");

    // Resumed with another number of jobs: the match of the header first, the cut-off game closed.
    StandIn resumed(9);
    // The seed may differ from the interrupted run's, as only the completion of the generation is
    // checked here, not its exact outcome.
    ASSERT_EQ(evolve(parallel, 1, 4, 78, resumed), 0);
    ASSERT_FALSE(resumed.started.empty());
    const EvolutionFiles done = evolutionFiles(parallel);
    EXPECT_EQ(lines(done.members).front(), "0");
    // One from setting up the population and one from the generation, which counts once although
    // two runs played it.
    EXPECT_EQ(occurrences(done.average, "TOTAL DESVIATION="), 2u);
    // What the second run added. The file is appended to, so the first run's text keeps its length
    // and place.
    const std::string rest = done.games.substr(cut.games.size());
    // The mark closes the game left open, after which the interrupted match is played again from
    // its first round.
    EXPECT_EQ(rest.rfind("*\n\n" + matchStart, 0), 0u) << rest.substr(0, 80);
    EXPECT_EQ(occurrences(done.games, "[Round"), occurrences(done.games, "*\n\n"));
}

// With a header of 49 there is no match left to play, and all that remains of the generation is
// reversing the order of the members.
TEST(ParallelEvolution, HeaderPastTheLastMatchOnlyReversesAndNoGenerationsWriteNothing) {
    TempDirectory directory;
    Population members;
    // Gives each member a weight that tells its place, so the order can be read back after the
    // run.
    for (int m = 0; m < PopulationSize; ++m) members[m].setTunableWeight(0, -m);
    {
        InDirectory run(directory.path());
        writeMembers(49, members);
    }
    StandIn none(1);
    // Zero generations return before anything is written, even though a members file is waiting.
    ASSERT_EQ(evolve(directory, 0, 4, 1, none), 0);
    EXPECT_FALSE(std::filesystem::exists(directory.file(AverageFileName)));
    ASSERT_EQ(evolve(directory, 1, 4, 1, none), 0);
    EXPECT_TRUE(none.started.empty());
    Population read;
    {
        InDirectory run(directory.path());
        // The header is back at 0 because the reversal completed the generation.
        ASSERT_EQ(readMembers(read), 0);
    }
    // Member 0 now has -49, the mark given to member 49, and member 49 has the mark of member 0.
    for (int m = 0; m < PopulationSize; ++m) EXPECT_EQ(read[m].tunableWeight(0), -(49 - m));
    EXPECT_FALSE(std::filesystem::exists(directory.file("Evolution.pgn")));
}

// Plays a match test with seed 3 in the given directory. The console text is optional, and is
// taken while the run's capture is still active.
int test(const TempDirectory& directory, int games, int jobs, StandIn& standIn, std::string* console = nullptr) {
    InDirectory run(directory.path());
    GamePlayer player = standIn.player();
    const int status = runParallelTest(games, optionsFor(jobs, 3), player);
    // Reading the captured text ends the capture, so another is started at once for InDirectory's
    // destructor to end.
    if (console != nullptr) {
        *console = ::testing::internal::GetCapturedStdout();
        ::testing::internal::CaptureStdout();
    }
    return status;
}

TEST(ParallelTest, GamesGoToTheFileInTheirOrderWithTheTotals) {
    TempDirectory sequential;
    StandIn oneAtATime(1);
    std::string expectedConsole;
    ASSERT_EQ(test(sequential, 9, 1, oneAtATime, &expectedConsole), 0);
    const std::string expected = readFile(sequential.file("Testing.pgn"));
    int wins[2] = {0, 0};
    // Builds the run's own orders again from the same options and scores them directly, so the
    // expected totals do not come from the file under test.
    for (const GameOrder& order : testOrders(9, optionsFor(1, 3))) {
        const int score = StandIn::score(order);
        if (score != 0) ++wins[score > 0 ? 0 : 1];
    }
    std::string games;
    for (int g = 1; g <= 9; ++g) {
        // The colours alternate: engine 1 is White in the odd games, five of the nine.
        const bool engine1White = g % 2 == 1;
        games += "[Round \"" + std::to_string(g) + "\"]\n[White \"Engine " + (engine1White ? "1" : "2") +
                 "\"]\n[Black \"Engine " + (engine1White ? "2" : "1") + "\"]\n\n1. e2e4 e7e5 *\n\n";
    }
    EXPECT_EQ(expected, games + "Engine 1 wins: " + std::to_string(wins[0]) + "\nEngine 2 wins: " +
                            std::to_string(wins[1]) + "\nDraws: " + std::to_string(9 - wins[0] - wins[1]) + "\n");
    EXPECT_EQ(lines(expectedConsole)[1].rfind("game 1 started .", 0), 0u);

    TempDirectory parallel;
    StandIn many(99);
    std::string console;
    ASSERT_EQ(test(parallel, 9, 4, many, &console), 0);
    EXPECT_EQ(readFile(parallel.file("Testing.pgn")), expected);
    // The console too must follow the games' order and not the order in which they ended.
    EXPECT_EQ(console, expectedConsole);

    TempDirectory empty;
    StandIn none(1);
    ASSERT_EQ(test(empty, 0, 4, none), 0);
    // With no game before them, the totals still follow two line breaks.
    EXPECT_EQ(readFile(empty.file("Testing.pgn")), "\n\nEngine 1 wins: 0\nEngine 2 wins: 0\nDraws: 0\n");
}

TEST(ParallelTest, InterruptedRunWritesTheGamesBeforeTheFirstUnfinishedOneAndNoTotals) {
    TempDirectory directory;
    // Stops as game 6 starts. With three jobs at most three games are running by then, so at least
    // three have ended.
    StandIn interrupted(4, 6);
    EXPECT_EQ(test(directory, 10, 3, interrupted), 128 + SIGINT);
    const std::string text = readFile(directory.file("Testing.pgn"));
    const std::size_t whole = occurrences(text, "*\n\n");
    // Six games were started and the sixth cannot have ended, so at most five are whole.
    EXPECT_LT(whole, 6u);
    // The games in order; the first one not finished ends the file as far as it went.
    for (std::size_t g = 1; g <= whole + 1; ++g) EXPECT_EQ(occurrences(text, "[Round \"" + std::to_string(g) + "\"]"), 1u);
    // The text has 13 characters; ending in it shows that no result mark was put behind the
    // unfinished game.
    EXPECT_EQ(text.substr(text.size() - 13), "1. e2e4 e7e5 ");
    EXPECT_EQ(text.find("Engine 1 wins:"), std::string::npos);
}

TEST(WorkerPool, WorkerThatFailsStopsTheRunAndSaysWhy) {
    struct Case {
        const char* program;
        const char* says;
    };
    // The first program starts but exits with a failure without playing; the second cannot be
    // started at all. The two must be told apart in the message.
    const Case cases[] = {{"/bin/false", "the worker of game "}, {"/nonexistent/qev-tool", "cannot run /nonexistent/qev-tool"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        TempDirectory directory;
        WorkerPool pool(c.program);
        GamePlayer player = pool.player();
        ::testing::internal::CaptureStderr();
        // Declared outside the block so that it outlives InDirectory, which has to restore the
        // directory before the checks.
        int status;
        {
            InDirectory run(directory.path());
            status = runParallelTest(4, optionsFor(2, 1), player);
        }
        const std::string errors = ::testing::internal::GetCapturedStderr();
        // A failure of the run's own, distinct from the 128 plus signal number of an interrupted
        // one.
        EXPECT_EQ(status, 1);
        EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
        EXPECT_EQ(readFile(directory.file("Testing.pgn")), "");  // no game and no totals

        // Self-play says why too.
        WorkerPool selfPlayPool(c.program);
        GamePlayer selfPlayer = selfPlayPool.player();
        ::testing::internal::CaptureStderr();
        // Needs no InDirectory, since the stream for the games is passed in.
        EXPECT_EQ(runSelfPlay(4, optionsFor(2, 1), selfPlayer, stdout, "standard output"), 1);
        const std::string selfPlayErrors = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(selfPlayErrors.find(c.says), std::string::npos) << selfPlayErrors;
    }
}

// Engine 1 wins or loses as White and draws as Black; the games end in the order they started.
class ColourPlayer {
public:
    // The games end in the order they started, or those of finishFirst before the others.
    explicit ColourPlayer(int whiteScore, std::vector<int> finishFirst = {})
        : whiteScore(whiteScore), finishFirst(std::move(finishFirst)) {}
    // As with StandIn, the callbacks point into this object, which must outlive the player.
    GamePlayer player() {
        GamePlayer player;
        player.start = [this](int id, const GameOrder& order) { running.emplace_back(id, order); };
        player.wait = [this](int, int& id, GameReport& report) {
            if (running.empty()) return GamePlayer::Event::TimedOut;
            auto next = running.begin();
            // Takes the first listed game that is running now. Listed games that have not started
            // are passed over and stay in the list for a later call; when none is running, the
            // oldest game ends.
            for (int first : finishFirst) {
                const auto it = std::find_if(running.begin(), running.end(), [&](const auto& r) { return r.first == first; });
                if (it != running.end()) {
                    next = it;
                    // Erasing invalidates the loop's iterators, so the break must follow at once.
                    // The loop variable is a copy and stays valid.
                    finishFirst.erase(std::find(finishFirst.begin(), finishFirst.end(), first));
                    break;
                }
            }
            // Brings the chosen game to the front and keeps the others in order: from 10, 11, 12,
            // 13 with 11 chosen comes 11, 10, 12, 13.
            std::rotate(running.begin(), next, next + 1);
            id = running.front().first;
            // A reference into the list, good only until the erase at the end of this callback.
            const GameOrder& order = running.front().second;
            report.record = "[Round \"" + std::to_string(order.round) + "\"]\n\n1. e2e4 *\n\n";
            report.finished = true;
            // A pair of games therefore gives one decisive result and one draw, which makes the
            // totals easy to work out: five pairs with a score of 1 are five wins and five draws.
            report.engine1Score = order.engine1White ? whiteScore : 0;
            report.console = ".";
            if (report.engine1Score != 0)
                report.console += "\n" + (report.engine1Score > 0 ? order.engine1WinText : order.engine2WinText) + "\n";
            running.erase(running.begin());
            return GamePlayer::Event::Finished;
        };
        // Counts the games cut off but returns no reports, so nothing of them can reach the file.
        player.stopAll = [this]() {
            stoppedGames += static_cast<int>(running.size());
            running.clear();
            return std::vector<std::pair<int, GameReport>>();
        };
        return player;
    }
    int stoppedGames = 0;

private:
    int whiteScore;
    std::vector<int> finishFirst;
    std::vector<std::pair<int, GameOrder>> running;
};

// A sequential test of 100 games, 4 at a time, that decides early: its file and its console output.
std::pair<std::string, std::string> sequentialTest(ColourPlayer& colours, TestTotals* totals = nullptr) {
    TempDirectory directory;
    // Four games at a time, so others are always under way beside the pair that decides.
    ParallelOptions options = optionsFor(4, 1);
    options.sprt = SprtTest{0, 200};
    std::string console;
    {
        InDirectory run(directory.path());
        GamePlayer player = colours.player();
        // A test decided early is a normal end with status 0, unlike an interrupted one.
        EXPECT_EQ(runParallelTest(100, options, player, totals), 0);
        console = ::testing::internal::GetCapturedStdout();
        ::testing::internal::CaptureStdout();
    }
    return {readFile(directory.file("Testing.pgn")), console};
}

// Games that end before the deciding pair's last game are games played: written and counted,
// in their order, up to the first one the decision cut off; a finished one after that is
// named as left out.
TEST(ParallelTest, GamesThatEndBesideTheDecidingPairAreCounted) {
    struct Case {
        std::vector<int> finishFirst;
        int games;
        const char* totals;
        const char* note;
    };
    // Worked through with four jobs: once game 9 has ended, 10 to 13 are running. If 11 ends next,
    // 14 takes its place; then 10 completes the fifth pair and games 1 to 11 are whole, with wins
    // in the six odd ones. If 12 ends instead, the gap at 11 stops the count at 10.
    const Case cases[] = {
        // Game 11 ends before game 10, whose pair decides.
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 11}, 11, "Engine 1 wins: 6\nEngine 2 wins: 0\nDraws: 5\n",
         "decided after 10 games; 1 game more that ended beside them is counted too\n"},
        // Game 12 ends before game 10; game 11 is still being played when 10 decides.
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 12}, 10, "Engine 1 wins: 5\nEngine 2 wins: 0\nDraws: 5\n",
         "1 game that ended after a game the decision cut off is not counted\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        ColourPlayer colours(1, c.finishFirst);
        const auto [file, console] = sequentialTest(colours);
        EXPECT_EQ(occurrences(file, "[Round"), static_cast<std::size_t>(c.games));
        EXPECT_EQ(file.substr(file.size() - std::string(c.totals).size()), c.totals);
        // The same ratio in both cases: it comes from the five whole pairs, and the extra game 11
        // does not change it.
        EXPECT_NE(console.find("SPRT: H1 accepted: LLR 3.196"), std::string::npos) << console;
        EXPECT_NE(console.find(c.note), std::string::npos) << console;
        // The score line, unlike the ratio, covers the games that were counted beside the deciding
        // pair.
        EXPECT_NE(console.find("after " + std::to_string(c.games) + " games: score "), std::string::npos) << console;
    }
}

TEST(ParallelTest, SequentialTestStopsAtItsBoundAndClosesTheFileWithTheGamesPlayed) {
    struct Case {
        int whiteScore;
        int games;
        const char* totals;
        const char* verdict;
        SprtDecision decision;  // as the run gives it to its caller
    };
    // The upper bound lies between 2.416 and 3.196, so the fifth won pair crosses it at game 10;
    // the lower one lies between -1.410 and -3.223, so two lost pairs, four games, are enough.
    const Case cases[] = {
        // Won pairs: 2.416 after four, 3.196 after the fifth (tests/tuning/SprtTest.cpp works them out).
        {1, 10, "Engine 1 wins: 5\nEngine 2 wins: 0\nDraws: 5\n", "SPRT: H1 accepted: LLR 3.196", SprtDecision::AcceptH1},
        // Lost pairs: -1.410 after one, -3.223 after two.
        {-1, 4, "Engine 1 wins: 0\nEngine 2 wins: 2\nDraws: 2\n", "SPRT: H0 accepted: LLR -3.223", SprtDecision::AcceptH0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verdict);
        ColourPlayer colours(c.whiteScore);
        TestTotals totals;
        const auto [file, console] = sequentialTest(colours, &totals);
        // The caller's copy of the decision must agree with the verdict on the console.
        EXPECT_EQ(totals.decision, c.decision);
        EXPECT_EQ(totals.games, c.games);
        EXPECT_EQ(occurrences(file, "[Round"), static_cast<std::size_t>(c.games));
        EXPECT_EQ(file.substr(file.size() - std::string(c.totals).size()), c.totals);
        EXPECT_NE(console.find(c.verdict), std::string::npos) << console;
        EXPECT_NE(console.find("after " + std::to_string(c.games) + " games: score "), std::string::npos) << console;
        EXPECT_EQ(colours.stoppedGames, 3);  // the other games under way when the last pair ended
    }
}

// A move number with no move behind it is dropped, whether it has one digit or two, while a line
// break before it stays. Tags alone, whole moves and a finished game come through unchanged.
TEST(CutOffRecord, KeepsWholeMovesOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"[Event \"QEVC Test\"]\n\n", "[Event \"QEVC Test\"]\n\n"},
        {"1. e2e4 e7e5 ", "1. e2e4 e7e5 "},
        {"1. e2e4 e7e5 2. ", "1. e2e4 e7e5 "},
        {"4. b1c3 b8c6 \n5. ", "4. b1c3 b8c6 \n"},
        {"9. a2a3 b7b6 10. ", "9. a2a3 b7b6 "},
        {"1. e2e4 *\n\n", "1. e2e4 *\n\n"},
    };
    for (const auto& [record, kept] : cases) EXPECT_EQ(cutOffRecord(record), kept) << record;
}

// Takes the first list by value, so the caller's list is not changed.
std::vector<std::string> with(std::vector<std::string> words, const std::vector<std::string>& more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

// Sends an order through its command-line form and back, then breaks one argument at a time. The
// fields get values that differ between the two engines, so a mix-up of the sides would show.
TEST(GameOrder, ArgumentsCarryEveryFieldAndBadOnesAreRefused) {
    GameOrder order;
    // The size grows with the index and the sign alternates: weight 3 is 6 and weight 4 is -12. A
    // shifted weight or a lost sign cannot go unnoticed.
    for (std::uint32_t t = 0; t < TunableCount; ++t) order.engine1.setTunableWeight(t, t % 2 == 0 ? -3.0 * t : 2.0 * t);
    order.engine2.setTunableWeight(7, 61);
    order.engine1White = false;
    order.round = 2;
    order.whiteName = "Member 17";
    order.blackName = "Member 3";
    order.engine1WinText = "Member 3 wins";
    order.engine2WinText = "Member 17 wins";
    order.timeLimit = 3000;
    order.moveLimit = 120;
    // Above 2147483647, the largest signed 32-bit number, so the seed has to be read as unsigned.
    order.seed = 4000000000u;
    order.start = 1700000000;
    order.searchProfile = SearchProfile::Strong;
    order.startMoves = {"g1f3", "d7d5", "g2g3"};
    TaperedWeights tapered = TaperedWeights::untapered(EvaluationParameters());
    tapered.middlegame.knightValue = 301;
    tapered.endgame.kingAttacker = -9;
    order.engine2Tapered = tapered;
    StrongParameters nudged;
    nudged[StrongParameter::DeltaMargin] = 0;
    nudged[StrongParameter::LateMoveCount3] = 40;
    order.engine1Search = nudged;

    // Options and values alternate, with --engine1 first; the bad cases below rely on arguments[1]
    // being its list of weights.
    std::vector<std::string> arguments = orderArguments(order);
    // The words are taken by value and live until the call returns, which keeps the pointers
    // gathered from them valid while the order is parsed.
    const auto parse = [](std::vector<std::string> words, std::string& error) {
        std::vector<const char*> argv;
        for (const std::string& word : words) argv.push_back(word.c_str());
        return parseOrder(static_cast<int>(argv.size()), argv.data(), error);
    };
    std::string error;
    const auto back = parse(arguments, error);
    // An ASSERT, because everything below reads through the result.
    ASSERT_TRUE(back) << error;
    for (std::uint32_t t = 0; t < TunableCount; ++t) {
        EXPECT_EQ(back->engine1.tunableWeight(t), order.engine1.tunableWeight(t));
        EXPECT_EQ(back->engine2.tunableWeight(t), order.engine2.tunableWeight(t));
    }
    EXPECT_FALSE(back->engine1White);
    EXPECT_EQ(back->round, 2);
    EXPECT_EQ(back->whiteName, "Member 17");
    EXPECT_EQ(back->blackName, "Member 3");
    EXPECT_EQ(back->engine1WinText, "Member 3 wins");
    EXPECT_EQ(back->engine2WinText, "Member 17 wins");
    EXPECT_EQ(back->timeLimit, 3000);
    EXPECT_EQ(back->moveLimit, 120);
    EXPECT_EQ(back->seed, 4000000000u);
    EXPECT_EQ(back->start, 1700000000);
    EXPECT_EQ(back->searchProfile, SearchProfile::Strong);
    EXPECT_EQ(back->startMoves, order.startMoves);
    // A set that was not given must come back as absent, not as a set of defaults. The search
    // parameters are checked the same way with the engines exchanged.
    EXPECT_FALSE(back->engine1Tapered);
    ASSERT_TRUE(back->engine2Tapered);
    EXPECT_TRUE(*back->engine2Tapered == tapered);
    // The engines built here last until the end of the statement, long enough for the comparison.
    EXPECT_TRUE(orderEngines(*back).engine2->search->evaluation->tapered == tapered);
    EXPECT_EQ(back->engine1Search, nudged);
    EXPECT_FALSE(back->engine2Search);
    EXPECT_EQ(orderEngines(*back).engine1->search->parameters(), nudged);

    // Looks at the option places alone, the even indexes, so a value that happens to read like an
    // option is left as it is. An option that is not in the list changes nothing, and the order
    // would then be accepted.
    const auto replaced = [&arguments](const std::string& option, const std::string& value) {
        std::vector<std::string> words = arguments;
        for (std::size_t i = 0; i + 1 < words.size(); i += 2)
            if (words[i] == option) words[i + 1] = value;
        return words;
    };
    // The valid list of tapered weights, so that the cases below can spoil it by adding to its
    // end.
    std::string taperedText;
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == "--engine2-tapered") taperedText = arguments[i + 1];
    // The replaced cases start from the accepted arguments, so the refusal can be put down to the
    // one value changed.
    const std::vector<std::vector<std::string>> bad = {
        replaced("--engine1", "1,2,3"),                            // too few weights
        replaced("--engine2", arguments[1] + ",5"),                // too many
        replaced("--engine1", "x" + arguments[1]),                 // no number
        replaced("--engine1-plays", "red"),
        replaced("--time", "0"),
        replaced("--moves", "301"),
        replaced("--seed", "-1"),
        replaced("--search", "Strong"),
        replaced("--engine2-wins", "Member 3 wins"),               // results could not be told apart
        replaced("--engine1-wins", "Draw"),
        replaced("--start-moves", "g1f3,d7d5,g1f3"),                // no knight left on g1
        replaced("--start-moves", "g1f3,,d7d5"),
        replaced("--start-moves", "g1f3,d7d5,e2e5"),
        replaced("--engine2-tapered", "100,100"),                   // too few
        replaced("--engine2-tapered", taperedText + ",1"),          // too many
        replaced("--engine2-tapered", taperedText + "x"),
        replaced("--engine1-search", "DeltaMargin=601"),                // out of its range
        replaced("--engine1-search", "DeltaMargin=1,DeltaMargin=2"),
        replaced("--engine1-search", "Delta=1"),
        replaced("--engine1-search", "DeltaMargin="),
        with(replaced("--moves", "1"), {"--start-moves", "g1f3,d7d5"}),  // no move left for the engines
        {"--engine1", arguments[1]},                               // the rest missing
        {"--time"},
        {"--colour", "white"},
    };
    for (const auto& words : bad) {
        std::string message;
        EXPECT_FALSE(parse(words, message)) << words[0] << " " << (words.size() > 1 ? words[1] : "");
        // The caller has nothing but this message to tell the user what was refused.
        EXPECT_FALSE(message.empty());
    }
}

// The run's search profile reaches every game of a test, a self-play and an evolution, through
// the worker's command to both engines of the game.
TEST(GameOrder, SearchProfileReachesEveryGameAndBothItsEngines) {
    for (const SearchProfile profile : {SearchProfile::Strong, SearchProfile::Designed}) {
        SCOPED_TRACE(searchProfileName(profile));
        // Reused for all three kinds of run, so a profile lost on one path shows up in the orders
        // collected below.
        ParallelOptions options = optionsFor(3, 5);
        options.searchProfile = profile;
        TempDirectory directory;
        StandIn standIn(9);
        std::vector<GameOrder> orders;
        {
            // The evolution writes its files to the current directory, hence the directory around
            // this block.
            InDirectory run(directory.path());
            orders = testOrders(2, options);
            for (const GameOrder& order : selfPlayOrders(2, options)) orders.push_back(order);
            GamePlayer player = standIn.player();
            ASSERT_EQ(runParallelEvolution(1, options, player), 0);
        }
        ASSERT_FALSE(standIn.orders.empty());
        // An evolution makes its orders as it goes, so they are taken from what the player was
        // asked to start.
        orders.insert(orders.end(), standIn.orders.begin(), standIn.orders.end());
        for (const GameOrder& order : orders) {
            std::vector<const char*> argv;
            // Must outlive argv, which holds pointers into these words.
            const std::vector<std::string> arguments = orderArguments(order);
            for (const std::string& word : arguments) argv.push_back(word.c_str());
            std::string error;
            const auto back = parseOrder(static_cast<int>(argv.size()), argv.data(), error);
            ASSERT_TRUE(back) << error;
            EXPECT_EQ(back->searchProfile, profile) << order.round;
        }
        // Engines hold a table each: one game's pair shows that neither side is left out.
        const OrderEngines engines = orderEngines(orders.back());
        EXPECT_EQ(engines.engine1->search->profile(), profile);
        EXPECT_EQ(engines.engine2->search->profile(), profile);
    }
}

// Each pair of a test or a self-play starts from its opening with both colours; the starts leave
// the run's draws as they were, so a run with them plays the same seeds as one without.
TEST(GameOrder, PairsOfGamesShareTheirOpeningsStartAndTheRunsSeeds) {
    ParallelOptions plain = optionsFor(2, 11);
    // Set before the copy below, so both runs have the same engine and differ in their starts
    // alone.
    plain.engine1 = EvaluationParameters();
    ParallelOptions options = plain;
    options.starts.openings = {{"e2e4", "e7e5"}, {"d2d4"}, {"c2c4", "c7c5", "b1c3"}};
    options.starts.firstOpening = 2;
    options.starts.randomPlies = 3;
    // An odd number of games, so the fifth pair has just its first game and must still get a
    // start.
    const std::vector<GameOrder> without = testOrders(9, plain);
    for (const auto& orders : {testOrders(9, options), selfPlayOrders(9, options)}) {
        ASSERT_EQ(orders.size(), 9u);
        for (int g = 1; g <= 9; ++g) {
            SCOPED_TRACE(g);
            const GameOrder& order = orders[g - 1];
            // Games 1 and 2 are pair 1, and game 9 is pair 5.
            const int pair = (g + 1) / 2;
            // Openings count from 1 in the option and from 0 here: pairs 1 to 5 take indexes 1, 2,
            // 0, 1, 2.
            const auto& opening = options.starts.openings[pair % 3];  // from the second one on
            // The opening's moves plus three random plies, four moves for pair 1 and six for pair
            // 2. Asserted first so that the comparison below cannot read past the end.
            ASSERT_EQ(order.startMoves.size(), opening.size() + 3);
            EXPECT_TRUE(std::equal(opening.begin(), opening.end(), order.startMoves.begin()));
            // A pair's start follows from the options, the pair's number and the seed, so it can
            // be worked out again without the games before it.
            EXPECT_EQ(order.startMoves, pairStartMoves(options.starts, pair, 11));
            if (g % 2 == 0) {
                EXPECT_EQ(order.startMoves, orders[g - 2].startMoves);
            }
            EXPECT_EQ(order.seed, without[g - 1].seed);
            EXPECT_EQ(order.engine1White, without[g - 1].engine1White);
            EXPECT_TRUE(without[g - 1].startMoves.empty());
        }
        // Pairs 1 and 4 share an opening but not their random plies.
        EXPECT_NE(orders[0].startMoves, orders[6].startMoves);
    }
    // The same seed, the same starts.
    EXPECT_EQ(testOrders(9, options)[4].startMoves, testOrders(9, options)[4].startMoves);
}

// One name begins with the other, so a reading that compared less than the whole win text could
// credit the wrong engine. Consoles with neither text count as 0, whether the game was drawn or
// cut short.
TEST(GameOrder, ResultIsReadFromTheWinTextThatEndsTheConsole) {
    GameOrder order;
    order.engine1WinText = "Member 1 wins";
    order.engine2WinText = "Member 11 wins";
    const std::pair<const char*, int> cases[] = {
        {"....\nMember 1 wins\n", 1},
        {"....\nMember 11 wins\n", -1},
        {"....\nDraw\n", 0},
        {"..........", 0},  // stopped at the move limit
        {"", 0},
    };
    for (const auto& [console, score] : cases) EXPECT_EQ(engine1ScoreFromConsole(order, console), score) << console;
}

}  // namespace
}  // namespace qev
