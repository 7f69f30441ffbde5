/*
 * Runs the tool's commands that play, count, tune or plot games, each test in a temporary working
 * directory, and checks the files, console texts and exit codes they leave. Moves differ between
 * runs, so the tests compare one output with another: a file's totals with the console's results,
 * or a printed command with the game it plays. The helpers at the top parse the game file strictly
 * and replay its moves on a separate board. Where a library function works in the current
 * directory, the test changes to the temporary one and back again, since the directory is shared
 * by the whole process.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/Board.h"
#include "board/Move.h"
#include "support/Process.h"
#include "support/Texts.h"
#include "tuning/MatchScore.h"
#include "tuning/Population.h"

namespace qev {
namespace {

using testing::lines;
using testing::readFile;
using testing::RunningProcess;
using testing::runProcess;
using testing::TempDirectory;

// Games short enough for a test: a few milliseconds a move, a few moves a side.
const std::vector<std::string> Short = {"--move-time", "5", "--moves", "3"};

// The first list is taken by value, so it can be extended and returned without touching the
// caller's; the added options come after the command's own.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

struct Game {
    std::string round, white, black, moves;
};

// The games of a file in the tools' layout; the text after the last game is left in rest.
std::vector<Game> games(const std::string& text, std::string* rest = nullptr) {
    // Only a game closed by "*" fits. The move text may hold neither "*" nor "[", so it cannot run
    // on past its end marker into the tags of the next game.
    static const std::regex game(
        "\\[Event \"QEVC Test\"\\]\n\\[Site \"Home\"\\]\n\\[Date \"[0-9.]+\"\\]\n\\[Round \"([0-9]+)\"\\]\n"
        "\\[White \"([^\"]*)\"\\]\n\\[Black \"([^\"]*)\"\\]\n\\[Result \"\\*\"\\]\n\\[Time \"[^\"]*\"\\]\n\n"
        "([^*\\[]*)\\*\n\n");
    std::vector<Game> found;
    auto at = text.cbegin();
    std::smatch match;
    // Each match must begin exactly where the last one ended. Without this flag the search would
    // skip over text that does not fit, and a damaged game would go unnoticed instead of ending
    // the list.
    while (std::regex_search(at, text.cend(), match, game, std::regex_constants::match_continuous)) {
        found.push_back({match[1], match[2], match[3], match[4]});
        at = match[0].second;
    }
    // With no game at the start, this is the whole text; with nothing but whole games, it is
    // empty.
    if (rest != nullptr) *rest = std::string(at, text.cend());
    return found;
}

// Every move legal in turn from the initial position, numbered as the files number them.
void expectLegal(const std::string& moveText) {
    // Starts from the initial position, so the text must hold the game from its first move,
    // opening included.
    Board board;
    std::istringstream words(moveText);
    int plies = 0;
    for (std::string word; words >> word;) {
        // A word that ends in a point is a move number. After four plies, for example, the next
        // number must be 4 / 2 + 1 = 3.
        if (word.back() == '.') {
            EXPECT_EQ(std::stoi(word), plies / 2 + 1) << moveText;
            continue;
        }
        const Move move = parseMove(board, word);
        // This leaves only this function, not the test that called it; the failure is still
        // recorded there.
        ASSERT_FALSE(move.isEmpty()) << word << " in " << moveText;
        board.makeMove(move);
        ++plies;
    }
    // A text without a single move fails as well, so callers that allow an empty game must check
    // for it first.
    EXPECT_GT(plies, 0);
}

// Compares whole lines, so "Engine 1 wins" does not count the totals line "Engine 1 wins: 2".
std::size_t countLines(const std::string& text, const std::string& line) {
    std::size_t count = 0;
    for (const std::string& each : lines(text)) count += each == line;
    return count;
}

TEST(ParallelTools, TestPlaysLegalGamesInTheirOrderAndCountsThem) {
    TempDirectory directory;
    // With three jobs a later game can finish before an earlier one. The file and the console must
    // show them in the order 1 to 5 all the same.
    const auto result = runProcess(QEV_TOOL_BINARY, with({"test", "5", "--jobs", "3"}, Short), "", directory.path());
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    std::string rest;
    const std::vector<Game> played = games(readFile(directory.file("Testing.pgn")), &rest);
    ASSERT_EQ(played.size(), 5u);
    for (int g = 1; g <= 5; ++g) {
        SCOPED_TRACE(g);
        const Game& game = played[g - 1];
        EXPECT_EQ(game.round, std::to_string(g));
        // The engines change colours after each game: Engine 1 has White in games 1, 3 and 5.
        EXPECT_EQ(game.white, g % 2 == 1 ? "Engine 1" : "Engine 2");
        EXPECT_EQ(game.black, g % 2 == 1 ? "Engine 2" : "Engine 1");
        expectLegal(game.moves);
    }
    // The console shows each game in order, as the console's own test does; the totals agree.
    const std::vector<std::string> console = lines(result.output);
    // Cuts each line down to the part before " started", which leaves "game 1" and so on for the
    // comparison of the order.
    std::vector<std::string> starts;
    for (const std::string& line : console)
        if (line.rfind("game ", 0) == 0) starts.push_back(line.substr(0, line.find(" started")));
    EXPECT_EQ(starts, (std::vector<std::string>{"game 1", "game 2", "game 3", "game 4", "game 5"}));
    // The wins are counted from the console and then looked for in the file's last lines, so the
    // two outputs check each other. Whatever is not a win must be a draw: with two wins and one
    // win, 5 - 2 - 1 = 2.
    const std::size_t wins1 = countLines(result.output, "Engine 1 wins");
    const std::size_t wins2 = countLines(result.output, "Engine 2 wins");
    EXPECT_EQ(rest, "Engine 1 wins: " + std::to_string(wins1) + "\nEngine 2 wins: " + std::to_string(wins2) +
                        "\nDraws: " + std::to_string(5 - wins1 - wins2) + "\n");
    // Standard error is no terminal here: one plain progress line per finished game (and one for
    // none yet, when the first game takes longer than the line's refresh).
    std::vector<std::string> progress = lines(result.errors);
    // The line for no finished game appears only in some runs, so it is removed before the lines
    // are counted.
    if (!progress.empty() && progress.front().rfind("test: 0/5 games", 0) == 0) progress.erase(progress.begin());
    ASSERT_EQ(progress.size(), 5u) << result.errors;
    EXPECT_TRUE(std::regex_search(progress.back(), std::regex("^test: 5/5 games, \\d+:\\d\\d elapsed"))) << progress.back();
}

TEST(ParallelTools, EvolutionFinishesTheGenerationItResumes) {
    TempDirectory directory;
    // Each member marked by its first weight; the match of member 47 comes next.
    Population members;
    // Weight 0 of the member at index m is set to -m, so each one can be found again after the
    // generation has moved them around.
    for (int m = 0; m < PopulationSize; ++m) members[m].setTunableWeight(0, -m);
    {
        // writeMembers has no path argument and writes to the current directory, hence the change
        // and the way back before the tool is started.
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(directory.path());
        writeMembers(46, members);
        std::filesystem::current_path(previous);
    }
    const auto result = runProcess(QEV_TOOL_BINARY, with({"evolution", "1", "--jobs", "4"}, Short), "", directory.path());
    ASSERT_EQ(result.exitStatus, 0) << result.errors;

    const std::vector<Game> played = games(readFile(directory.file("Evolution.pgn")));
    // Three matches of two games each.
    ASSERT_EQ(played.size(), 6u);  // matches of members 47, 48 and 49
    for (std::size_t g = 0; g < played.size(); ++g) {
        SCOPED_TRACE(g);
        // Rounds down to the first game of the match: for g = 3 this is game 2, and 47 + 3 / 2
        // gives member 48.
        const Game& round1 = played[g - g % 2];
        EXPECT_EQ(played[g].round, g % 2 == 0 ? "1" : "2");
        EXPECT_EQ(round1.white, "Member " + std::to_string(47 + g / 2));
        if (g % 2 == 1) {
            // The second game has the same two players with their colours changed. The opponent is
            // not known in advance, so its name is taken from the first game.
            EXPECT_EQ(played[g].white, round1.black);
            EXPECT_EQ(played[g].black, round1.white);
        }
        expectLegal(played[g].moves);
    }
    // The first 20 characters of the line are skipped; the rest names the resumed match, which
    // shows that the run did not start again from the first member.
    EXPECT_EQ(lines(result.output)[1].substr(20), "game 1 started: Member 47 vs. " + played[0].black);

    // Members 1 to 46 played no match: the generation's end reversed them.
    Population after;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(directory.path());
    // The saved position was 46 before the run. Reading 0 now shows that the generation was
    // completed and the next one starts from the beginning.
    EXPECT_EQ(readMembers(after), 0);
    std::filesystem::current_path(previous);
    // The member at index m must now be at 49 - m: the one marked 0 at index 49, the one marked
    // -45 at index 4. Indices 0 to 3 are not looked at here.
    for (int m = 0; m < 46; ++m) EXPECT_EQ(after[49 - m].tunableWeight(0), -m) << m;
    const std::string statistics = readFile(directory.file("average_and_desviation.txt"));
    // The first and the last place of the text are the same, so one generation did not write its
    // statistics twice.
    EXPECT_EQ(statistics.find("TOTAL DESVIATION="), statistics.rfind("TOTAL DESVIATION="));
}

TEST(ParallelTools, ScoreReadsFromTheMovesWhatTheTestRunCounted) {
    // The real stop after 120 moves a side, which the score knows; fast moves keep it short.
    TempDirectory directory;
    // No move limit is given here, unlike in the other runs, so that the score can judge the file
    // without being told one.
    const auto run = runProcess(QEV_TOOL_BINARY, {"test", "2", "--jobs", "2", "--move-time", "2"}, "", directory.path());
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    const std::string file = readFile(directory.file("Testing.pgn"));
    const auto withTotals = runProcess(QEV_TOOL_BINARY, {"score", directory.file("Testing.pgn")}, "");
    ASSERT_EQ(withTotals.exitStatus, 0) << withTotals.errors;
    // A note would mean that the score had something to remark about the file; none is expected
    // for the tool's own output.
    EXPECT_EQ(withTotals.output.find("note:"), std::string::npos) << withTotals.output << file;

    // Without the totals the moves alone give the same table.
    const std::string gamesOnly = directory.file("games.pgn");
    {
        // The file is closed before the tool is started, as text still held in the buffer would
        // otherwise be missing for it.
        std::FILE* out = std::fopen(gamesOnly.c_str(), "w");
        ASSERT_NE(out, nullptr);
        // Cuts the file where its totals begin; the search from the end finds the last such line.
        const std::string text = file.substr(0, file.rfind("Engine 1 wins: "));
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    EXPECT_EQ(runProcess(QEV_TOOL_BINARY, {"score", gamesOnly}, "").output, withTotals.output);
    const std::vector<std::string> table = lines(withTotals.output);
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table[1].rfind("Engine 1      2 ", 0), 0u) << table[1];
    // The file marks its games with "*", yet none may count as unfinished: the score has to work
    // out each result from the moves.
    EXPECT_EQ(table[3], "unfinished games (*), not counted above: 0");
}

TEST(ParallelTools, PlotDrawsTheStatisticsFileOfTheWorkingDirectory) {
    TempDirectory directory;
    {
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(directory.path());
        Population members;
        // Weight 3 takes the values 0 to 49 over the population, which gives the numbers expected
        // in the picture.
        for (int m = 0; m < PopulationSize; ++m) members[m].setTunableWeight(3, m);
        writeAverageAndDeviation(members);
        // Each call adds a block to the file, so the second one must not replace the first; the
        // plot reports two.
        writeAverageAndDeviation(members);
        std::filesystem::current_path(previous);
    }
    auto result = runProcess(QEV_TOOL_BINARY, {"plot"}, "", directory.path());
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_EQ(result.output, "evolution.svg: 2 blocks\n");
    const std::string svg = readFile(directory.file("evolution.svg"));
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("passedPawnFreePath"), std::string::npos);
    // The mean of 0 to 49 is 24.5. The deviation divides by 49, not 50: the squares add up to
    // 10412.5, a 49th of that is 212.5, and its root is 14.5774.
    EXPECT_NE(svg.find("mean 24.5, deviation 14.5774, default 20"), std::string::npos);

    // Naming the usual statistics file by hand and writing elsewhere must give the same picture as
    // the plain command.
    result = runProcess(QEV_TOOL_BINARY, {"plot", "average_and_desviation.txt", "-o", "other.svg"}, "", directory.path());
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_EQ(readFile(directory.file("other.svg")), svg);
}

// Worker processes of a run: they keep its working directory.
int workersIn(const std::string& path) {
    // The links under /proc show real paths, so symbolic links in the temporary path are resolved
    // before the comparison.
    const std::filesystem::path directory = std::filesystem::canonical(path);
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        // Many entries have no readable link: they are no processes, belong to other users, or end
        // during the walk. The error code turns these into entries to skip; the form without it
        // would throw and end the test.
        std::error_code error;
        const auto cwd = std::filesystem::read_symlink(entry.path() / "cwd", error);
        // The test's own process is left out. The process of the run itself is counted along with
        // its workers, since it has the same directory.
        if (!error && cwd == directory && entry.path().filename() != std::to_string(getpid())) ++count;
    }
    return count;
}

TEST(ParallelTools, SignalStopsTheWorkersAndLeavesTheGamesAsFarAsPlayed) {
    // The whole check is done for both signals, each with a new directory and a new run.
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        TempDirectory directory;
        // A game of 200 ms a move lasts far longer than the wait below, however loaded the machine.
        RunningProcess run(QEV_TOOL_BINARY, {"test", "6", "--jobs", "3", "--move-time", "200"}, directory.path());
        // Waits up to 300 times 100 ms, about 30 seconds, and goes on as soon as the run and its
        // three workers are there.
        for (int wait = 0; wait < 300 && workersIn(directory.path()) < 4; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(workersIn(directory.path()), 4);
        // Time for some moves, which a slow machine may not have made: the checks below hold either way.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        // The clock starts just before the signal, so the limit below covers only the stopping.
        const auto stopped = std::chrono::steady_clock::now();
        run.signal(signal);
        const auto result = run.finish();
        // Far less than the games would take: the signal ended them.
        EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(20));
        // The shell's convention for a process ended by a signal: 130 for SIGINT, which is 2, and
        // 143 for SIGTERM, which is 15.
        EXPECT_EQ(result.exitStatus, 128 + signal);
        // Neither the run nor a worker may be left behind; a worker still playing would be counted
        // here.
        EXPECT_EQ(workersIn(directory.path()), 0);
        EXPECT_EQ(lines(result.errors).back(), "test: stopped");

        // The first game, cut off: its header and whole moves, no marker and no totals; nothing at
        // all when its worker had not begun it.
        const std::string text = readFile(directory.file("Testing.pgn"));
        // No game has its end marker, so the strict parser must find none.
        EXPECT_TRUE(games(text).empty());
        // One Event tag, seven more tag lines and a blank line, then moves that each end in a
        // space. A move cut off in the middle would not fit.
        static const std::regex cutOff("\\[Event \"QEVC Test\"\\]\n(\\[[^\n]*\n){7}\n(([0-9]+\\. )?[a-h][1-8][a-h][1-8][QRBN]? \n?)*");
        EXPECT_TRUE(text.empty() || std::regex_match(text, cutOff)) << text;
        // The blank line ends the tags. The moves are replayed only when something follows it,
        // because expectLegal fails on an empty text.
        if (const std::size_t moves = text.find("\n\n"); moves != std::string::npos && moves + 2 < text.size())
            expectLegal(text.substr(moves + 2));
    }
}

// The outputs of the commands make a file of their own, which names its move limit so that
// the score counts the games stopped by it as draws, as the run itself would.
TEST(ParallelTools, CommandsPlayTheTestGamesAnywhere) {
    TempDirectory directory;
    const auto result = runProcess(QEV_TOOL_BINARY, with({"test", "4", "--commands"}, Short), "", directory.path());
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    const std::vector<std::string> commands = lines(result.output);
    ASSERT_EQ(commands.size(), 4u);
    // With --commands the run only prints what to play, so it must not create the game file.
    EXPECT_FALSE(std::filesystem::exists(directory.file("Testing.pgn")));
    std::string file, untagged;
    int wins[2] = {0, 0};
    // Runs the commands one by one and collects two texts: the outputs as they are, and the same
    // without the move limit's tag.
    for (const std::string& command : commands) {
        const auto game = runProcess("/bin/sh", {"-c", command}, "", directory.path());
        EXPECT_EQ(game.exitStatus, 0) << game.errors;
        file += game.output;
        const std::string tag = "[MoveLimit \"3\"]\n";
        const std::size_t at = game.output.find(tag);
        ASSERT_NE(at, std::string::npos) << game.output;
        // The parser accepts only its fixed list of tags, so the extra one is cut out for it.
        untagged += game.output.substr(0, at) + game.output.substr(at + tag.size());
        // The winner is named on standard error, which keeps standard output free for the game. A
        // comparison adds 1 or 0; a draw adds to neither count.
        wins[0] += game.errors.ends_with("\nEngine 1 wins\n");
        wins[1] += game.errors.ends_with("\nEngine 2 wins\n");
    }
    const std::vector<Game> played = games(untagged);
    ASSERT_EQ(played.size(), 4u);
    for (int g = 1; g <= 4; ++g) EXPECT_EQ(played[g - 1].round, std::to_string(g));
    EXPECT_EQ(played[1].white, "Engine 2");

    const std::string remote = directory.file("Remote.pgn"), plain = directory.file("Plain.pgn");
    for (const auto& [name, text] : {std::pair{remote, file}, std::pair{plain, untagged}}) {
        std::FILE* out = std::fopen(name.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    char expected[64];
    // Builds the start of the table's row from the counted wins. With one win and two losses in
    // four games, the draws are 4 - 1 - 2 = 1, each number set in six columns.
    std::snprintf(expected, sizeof expected, "Engine 1      4 %6d %6d %6d ", wins[0], wins[1], 4 - wins[0] - wins[1]);
    const auto tagged = runProcess(QEV_TOOL_BINARY, {"score", remote}, "");
    ASSERT_EQ(tagged.exitStatus, 0) << tagged.errors;
    EXPECT_EQ(lines(tagged.output)[1].rfind(expected, 0), 0u) << tagged.output;
    // A file without the tag is judged with the limit given to the score.
    EXPECT_EQ(runProcess(QEV_TOOL_BINARY, {"score", plain, "--moves", "3"}, "").output, tagged.output);
}

// --search reaches the worker of every game, which plays it; without it the commands are as they always were.
TEST(ParallelTools, SearchProfileReachesEveryWorkerCommand) {
    TempDirectory directory;
    for (const char* command : {"test", "selfplay"}) {
        SCOPED_TRACE(command);
        // The seed is fixed so that the two sets of commands differ in nothing but the profile's
        // words.
        const auto plain = runProcess(QEV_TOOL_BINARY, with({command, "2", "--commands", "--seed", "3"}, Short), "",
                                      directory.path());
        const auto strong = runProcess(
            QEV_TOOL_BINARY, with({command, "2", "--commands", "--seed", "3", "--search", "strong", "--openings", "none"}, Short),
            "", directory.path());
        // The strong run names no openings, as these would add start moves and the simple
        // comparison of the lines would fail.
        ASSERT_EQ(strong.exitStatus, 0) << strong.errors;
        const std::vector<std::string> plainLines = lines(plain.output), strongLines = lines(strong.output);
        ASSERT_EQ(strongLines.size(), 2u);
        ASSERT_EQ(plainLines.size(), 2u);
        for (std::size_t g = 0; g < 2; ++g) {
            EXPECT_EQ(plainLines[g].find("--search"), std::string::npos) << plainLines[g];
            // The option must be the only difference and stand at the very end of the line.
            EXPECT_EQ(strongLines[g], plainLines[g] + " '--search' 'strong'");
        }
        // Without --openings the strong profile, which has no random element, starts each pair
        // from the next of the built-in openings.
        const auto opened = runProcess(
            QEV_TOOL_BINARY, {command, "4", "--commands", "--seed", "3", "--search", "strong", "--moves", "20"}, "",
            directory.path());
        ASSERT_EQ(opened.exitStatus, 0) << opened.errors;
        const std::vector<std::string> openedLines = lines(opened.output);
        ASSERT_EQ(openedLines.size(), 4u);
        for (std::size_t g = 0; g < 4; ++g) {
            const char* firstTwo = g < 2 ? "'--start-moves' 'd2d4,g8f6,b1c3,d7d5,g1f3,e7e6,c1g5,f8b4'"
                                         : "'--start-moves' 'e2e4,e7e6,d2d3,b8a6,d3d4,g8f6,c1g5,d7d5'";
            EXPECT_TRUE(openedLines[g].ends_with(firstTwo)) << openedLines[g];
        }
        // Playing one of the commands shows that the worker accepts the option too, not just that
        // it is printed.
        const auto game = runProcess("/bin/sh", {"-c", strongLines[0]}, "", directory.path());
        EXPECT_EQ(game.exitStatus, 0) << game.errors;
        EXPECT_NE(game.output.find("\n1. "), std::string::npos) << game.output;
    }
}

using testing::writeFile;

// Each engine's network reaches its workers; one that cannot be loaded is named before any game.
TEST(ParallelTools, EachEngineOfATestPlaysItsOwnNetwork) {
    TempDirectory directory;
    ASSERT_EQ(runProcess(QEV_TOOL_BINARY, {"random-network", "net.nnue"}, "", directory.path()).exitStatus, 0);
    // The full path is used from here on, so it can be looked for in the commands as it was given.
    const std::string net = directory.file("net.nnue");
    const auto commands = runProcess(QEV_TOOL_BINARY,
                                     with({"test", "2", "--commands", "--seed", "3", "--search", "strong", "--engine1-net",
                                           net, "--engine2-net", "none", "--openings", "none"}, Short),
                                     "", directory.path());
    ASSERT_EQ(commands.exitStatus, 0) << commands.errors;
    for (const std::string& line : lines(commands.output))
        EXPECT_NE(line.find("'--engine1-net' '" + net + "' '--engine2-net' 'none'"), std::string::npos) << line;
    // The same match is now played, so the workers have to load the network and not only receive
    // its name.
    const auto played = runProcess(QEV_TOOL_BINARY,
                                   with({"test", "2", "--seed", "3", "--search", "strong", "--engine1-net", net,
                                         "--engine2-net", "none", "--openings", "none"}, Short),
                                   "", directory.path());
    EXPECT_EQ(played.exitStatus, 0) << played.errors;
    // The totals come after the last game, so their presence shows that the run reached its end.
    EXPECT_NE(testing::readFile(directory.file("Testing.pgn")).find("Engine 1 wins: "), std::string::npos);

    const auto missing = runProcess(QEV_TOOL_BINARY, {"test", "2", "--search", "strong", "--engine1-net", "missing.nnue"},
                                    "", directory.path());
    // The file is named as it was typed, without the directory, and the status is that of a bad
    // argument.
    EXPECT_EQ(missing.exitStatus, 2);
    EXPECT_EQ(missing.errors, "qev-tool: network file missing.nnue: No such file or directory\n");
    // Without --search strong a network option is refused, even when it says "none".
    const auto designed = runProcess(QEV_TOOL_BINARY, {"test", "2", "--engine2-net", "none"}, "", directory.path());
    EXPECT_EQ(designed.exitStatus, 2);
}


TEST(ParallelTools, BothGamesOfAPairBeginWithItsOpening) {
    TempDirectory directory;
    const std::string openings = directory.file("openings.pgn");
    // Four plies in book notation, two moves a side, which leaves one move a side under the limit
    // of three.
    writeFile(openings, "[Event \"Opening 1\"]\n[Result \"*\"]\n\n1. Nf3 d5 2. g3 c5 *\n");
    const auto result = runProcess(
        QEV_TOOL_BINARY, with({"selfplay", "2", "--openings", openings, "--seed", "1", "-o", "games.pgn"}, Short), "",
        directory.path());
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    const PgnFile file = readPgn(readFile(directory.file("games.pgn")));
    ASSERT_EQ(file.games.size(), 2u);
    for (const PgnGame& game : file.games) {
        SCOPED_TRACE(game.round);
        // After the opening the text goes on with move 3, the first one the engines choose
        // themselves.
        EXPECT_EQ(game.moveText.rfind("1. Nf3 d5 2. g3 c5 3. ", 0), 0u) << game.moveText;
        // The opening's moves count towards the limit: three moves a side in all.
        EXPECT_EQ(game.moveText.find(" 4. "), std::string::npos) << game.moveText;
    }
    // The second game of the pair has the colours changed, so each engine plays the opening from
    // both sides.
    EXPECT_EQ(file.games[1].white, "Engine 2");

    // The worker commands carry the start: the opening, then the pair's random plies.
    const auto commands = [&](const std::string& seed) {
        return lines(runProcess(QEV_TOOL_BINARY,
                                {"test", "4", "--commands", "--openings", openings, "--random-plies", "2", "--seed",
                                 seed, "--move-time", "5", "--moves", "5"},
                                "", directory.path())
                         .output);
    };
    // Four games are two pairs, and each pair gets two random plies of its own after the opening.
    const std::vector<std::string> printed = commands("5");
    ASSERT_EQ(printed.size(), 4u);
    std::vector<std::string> plies;
    for (const std::string& line : printed) {
        std::smatch start;
        // The opening's book notation has become coordinates here. The two groups catch the random
        // plies, which must be the last thing on the line.
        ASSERT_TRUE(std::regex_search(
            line, start, std::regex("'--start-moves' 'g1f3,d7d5,g2g3,c7c5,([a-h1-8]{4}),([a-h1-8]{4}[QRBN]?)'$")))
            << line;
        plies.push_back(start[1].str() + " " + start[2].str());
    }
    // Only games of the same pair are compared. Nothing is asked of the two pairs against each
    // other, as their random plies could happen to be equal.
    EXPECT_EQ(plies[0], plies[1]);
    EXPECT_EQ(plies[2], plies[3]);
    // The same seed must print the same commands again, random plies included.
    EXPECT_EQ(commands("5"), printed);
    // The worker plays them as the game's first moves.
    const auto game = runProcess("/bin/sh", {"-c", printed[2]}, "", directory.path());
    ASSERT_EQ(game.exitStatus, 0) << game.errors;
    const PgnFile played = readPgn(game.output);
    ASSERT_EQ(played.games.size(), 1u);
    // After the four plies of the opening and the two random ones, move 4 must follow, the first
    // one chosen by an engine.
    EXPECT_EQ(played.games[0].moveText.rfind("1. g1f3 d7d5 2. g2g3 c7c5 3. " + plies[2] + " 4. ", 0), 0u)
        << played.games[0].moveText;
    expectLegal(played.games[0].moveText);
}

// A file whose opening cannot be played ends the run before a game, naming the opening.
TEST(ParallelTools, OpeningThatCannotBePlayedIsRefusedBeforeAnyGame) {
    TempDirectory directory;
    const std::string openings = directory.file("openings.pgn");
    // In the second opening the queen's way from d1 to d5 is blocked by White's own pawn on d4, at
    // ply 3.
    writeFile(openings, "[Event \"a\"]\n\n1. e4 e5 *\n\n[Event \"b\"]\n\n1. d4 d5 2. Qd5 *\n");
    for (const char* command : {"test", "selfplay"}) {
        // Two games are a single pair and would need only the first opening. The refusal of the
        // second shows that the whole file is checked before play begins.
        const auto result =
            runProcess(QEV_TOOL_BINARY, with({command, "2", "--openings", openings}, Short), "", directory.path());
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.errors, "qev-tool: " + openings + ": opening 2 has a move that cannot be played (ply 3)\n");
        EXPECT_EQ(result.output, "");
    }
    EXPECT_FALSE(std::filesystem::exists(directory.file("Testing.pgn")));
}

// Each command line is refused with status 2 and a message. Some are wrong only in combination:
// six random plies already fill a limit of three moves a side, and the plot without a name finds
// no statistics file in the empty directory.
TEST(ParallelTools, BadArgumentsExitWithStatusTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"test"}, {"test", "-1"}, {"test", "3", "--jobs", "0"}, {"test", "3", "--jobs"}, {"test", "3", "4"},
        {"evolution", "x"}, {"evolution", "1", "--commands"}, {"evolution", "1", "--move-time", "0"},
        {"play-game"}, {"play-game", "--time", "5"}, {"score"}, {"score", "/nonexistent/file.pgn"},
        {"score", "a.pgn", "--moves", "0"}, {"score", "a.pgn", "--sprt", "10", "0"}, {"score", "a.pgn", "--alpha", "0.1"},
        {"test", "2", "--sprt", "0"}, {"test", "2", "--sprt", "0", "5", "--beta", "0.7"},
        {"tune"}, {"tune", "a.pgn", "--jobs", "0"}, {"tune", "/nonexistent/file.pgn"},
        {"plot"}, {"plot", "/nonexistent/statistics.txt"}, {"plot", "a.txt", "b.txt"}, {"plot", "-o"},
        {"selfplay"}, {"selfplay", "x"}, {"selfplay", "2", "--jobs", "0"}, {"selfplay", "2", "-o"},
        {"progress", "--games", "3"}, {"progress", "--every", "0"}, {"progress", "/nonexistent/statistics.txt"},
        {"tune", "a.pgn", "--hold-out", "1"}, {"tune", "a.pgn", "--step", "0"}, {"tune", "a.pgn", "-o"},
        {"test", "2", "--random-plies", "41"}, {"selfplay", "2", "--opening-start", "2"},
        {"test", "2", "--openings", "/nonexistent/openings.pgn"}, {"progress", "--random-plies", "-1"},
        {"selfplay", "2", "--random-plies", "6", "--moves", "3"},
    };
    // All cases share one directory, so a single look at the end shows that none of them left a
    // file behind.
    TempDirectory directory;
    for (const auto& args : cases) {
        const auto result = runProcess(QEV_TOOL_BINARY, args, "", directory.path());
        // A command without further words has no second argument to show, hence the check of the
        // size.
        EXPECT_EQ(result.exitStatus, 2) << args[0] << " " << (args.size() > 1 ? args[1] : "");
        EXPECT_FALSE(result.errors.empty());
    }
    EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
    // The worker is the tools' own: the usage does not list it.
    EXPECT_EQ(runProcess(QEV_TOOL_BINARY, {}, "").errors.find("play-game"), std::string::npos);
}

}  // namespace
}  // namespace qev
