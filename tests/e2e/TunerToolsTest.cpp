/*
 * Runs the self-play, tuning, progress and plotting tools as child processes, each test in a
 * temporary directory of its own. Within a test the tools work as a chain: a later one reads the
 * files an earlier one left there, so the order of the runs matters. Results are checked from two
 * sides, by the text a tool prints and by reading its files back with the program's own readers,
 * and the two must agree. Runs that should fail are told apart by exit status: 1 for a check that
 * reached no decision, 2 for a request that is refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "eval/TaperedWeights.h"
#include "eval/WeightsFile.h"
#include "support/Process.h"
#include "support/Texts.h"
#include "tuning/Population.h"
#include "tuning/Spsa.h"

namespace qev {
namespace {

using testing::lines;
using testing::readFile;
using testing::runProcess;
using testing::TempDirectory;

// Fresh games, the tuner on them, and its set in both files: the weights file reads back, and
// the members file makes the test tool play that set.
TEST(TunerTools, SelfPlayGamesTuneIntoAWeightsFileAndAMembersFileThatTheTestPlays) {
    TempDirectory directory;
    const auto games = runProcess(QEV_TOOL_BINARY,
                                  {"selfplay", "6", "--jobs", "3", "--move-time", "2", "--moves", "30", "-o", "games.pgn"},
                                  "", directory.path());
    ASSERT_EQ(games.exitStatus, 0) << games.errors;
    // The progress of a long run: games, time spent and time left.
    EXPECT_TRUE(std::regex_search(games.errors, std::regex(R"((^|\n)selfplay: 6/6 games, \d+:\d\d elapsed, about 0:00 left\n)")))
        << games.errors;
    const std::string pgn = readFile(directory.file("games.pgn"));
    EXPECT_EQ(testing::lines(pgn)[0], "[Event \"QEVC Test\"]");
    int terminations = 0;
    // A search from position 0 that returns 0 is a test for a prefix, and each match adds 1. One
    // such tag per game gives 6.
    for (const std::string& line : lines(pgn)) terminations += line.rfind("[Termination ", 0) == 0;
    EXPECT_EQ(terminations, 6);

    const auto tuned = runProcess(QEV_TOOL_BINARY,
                                  {"tune", "games.pgn", "-o", "w.txt", "--members", "m.txt", "--jobs", "2", "--hold-out", "3"},
                                  "", directory.path());
    ASSERT_EQ(tuned.exitStatus, 0) << tuned.errors;
    // Ties the tuner to the self-play run: the 6 games written there must all be read, carry a
    // result the tuner can use and have moves it can parse.
    EXPECT_NE(tuned.errors.find("tune: 6 games read, 6 with a result used, 0 with an unreadable move"), std::string::npos)
        << tuned.errors;
    EXPECT_NE(tuned.errors.find("tune: done;"), std::string::npos) << tuned.errors;
    EvaluationParameters weights;
    std::string error;
    ASSERT_TRUE(readWeightsFile(directory.file("w.txt"), weights, error)) << error;
    EXPECT_EQ(tuned.output, readFile(directory.file("w.txt")));  // the set is printed too

    // The test tool is given no file name below, so the set must lie in its working directory
    // under the name it looks for.
    std::filesystem::rename(directory.file("m.txt"), directory.file(MembersFileName));
    // Rebuilds the engine argument from the weights file: the tunable weights in index order,
    // joined by commas without spaces.
    std::string list;
    for (std::uint32_t t = 0; t < TunableCount; ++t) {
        if (t > 0) list += ',';
        list += std::to_string(weights.tunableWeight(t));
    }
    const auto commands = runProcess(QEV_TOOL_BINARY, {"test", "2", "--commands"}, "", directory.path());
    ASSERT_EQ(commands.exitStatus, 0) << commands.errors;
    // The quotes on both sides pin the whole list, so a set with a weight more or less does not
    // match. This also shows that the weights file and the members file hold the same set.
    EXPECT_NE(commands.output.find("'--engine1' '" + list + "'"), std::string::npos) << commands.output << list;
}

// The strong tuner on a labelled file: a tapered set comes out; with a check by play that does
// not decide, nothing is written and the exit status says so.
TEST(TunerTools, StrongTunerWritesATaperedSetAndOnlyASetItsCheckAccepts) {
    TempDirectory directory;
    // Each line is a FEN followed by its label, a number from 0 to 1. The pawn ahead for White has
    // 0.9, the black pawn about to promote 0.05.
    const char* const labelled =
        "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3 0.52\n"
        "rnbqkb1r/pppp1ppp/5n2/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3 0.55\n"
        "4k3/8/8/4P3/8/8/8/4K3 w - - 0 40 0.9\n"
        "4k3/8/8/8/8/8/4p3/4K3 w - - 0 40 0.05\n"
        "r3k3/6P1/8/8/8/8/8/R3K3 w - - 0 50 0.8\n"
        "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 30 0.85\n"
        "6k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 30 0.5\n"
        "2r3k1/5ppp/8/8/8/8/5PPP/6K1 w - - 0 30 0.1\n";
    testing::writeFile(directory.file("labelled.txt"), labelled);
    const auto tuned = runProcess(QEV_TOOL_BINARY, {"tune-strong", "labelled.txt", "-o", "s.weights", "--steps", "50",
                                                    "--jobs", "2", "--hold-out", "4"},
                                  "", directory.path());
    ASSERT_EQ(tuned.exitStatus, 0) << tuned.errors;
    // Holding out one in 4 of the 8 positions leaves 8 / 4 = 2 to check and 6 to fit.
    EXPECT_NE(tuned.errors.find("tune-strong: 6 positions to fit and 2 to check"), std::string::npos) << tuned.errors;
    TaperedWeights weights;
    std::string error;
    ASSERT_TRUE(readTaperedWeightsFile(directory.file("s.weights"), weights, error)) << error;
    EXPECT_EQ(tuned.output, readFile(directory.file("s.weights")));
    // Reading the file back would also succeed if the tool merely wrote out the set it started
    // from, so the fit must have changed something.
    EXPECT_FALSE(weights == builtInTaperedWeights());

    // Two games are too few to decide the check, so this run takes the path on which the fitted
    // set is not accepted.
    const auto checked = runProcess(QEV_TOOL_BINARY, {"tune-strong", "labelled.txt", "-o", "checked.weights", "--steps",
                                                      "50", "--verify", "2", "--move-time", "2", "--jobs", "2"},
                                    "", directory.path());
    EXPECT_EQ(checked.exitStatus, 1) << checked.errors;
    EXPECT_TRUE(std::regex_search(checked.errors, std::regex(R"(tune-strong: no decision after 2 games \(\+\d+ -\d+ =\d+\))")))
        << checked.errors;
    EXPECT_NE(checked.errors.find("checked.weights is not written"), std::string::npos) << checked.errors;
    EXPECT_FALSE(std::filesystem::exists(directory.file("checked.weights")));
    // The check's report goes to the terminal, so the set on standard output still loads.
    EXPECT_NE(checked.errors.find("\nSPRT: no decision"), std::string::npos) << checked.errors;
    // The refused set is still printed. Saving that output and starting the engine with it proves
    // that it is a complete weights file with nothing else mixed in.
    testing::writeFile(directory.file("fitted.weights"), checked.output);
    const auto loaded = runProcess(QEV_BINARY, {"--search", "strong", "--weights", "fitted.weights", "bench", "1"}, "",
                                   directory.path());
    EXPECT_EQ(loaded.exitStatus, 0) << loaded.errors << checked.output;
    const std::string games = readFile(directory.file("Verify.pgn"));
    EXPECT_EQ(lines(games)[0], "[Event \"QEVC Test\"]");
    // Two games with two asterisks each make 4; a game written with a decided result such as 1-0
    // would lower the count.
    EXPECT_EQ(std::count(games.begin(), games.end(), '*'), 4);  // each game's Result tag and its marker
}

// The search tuner plays its pairs through workers, keeps where it stands in its file, and
// goes on from it; a file of another run's length is refused before any game.
TEST(TunerTools, SearchTunerPlaysPairsAndGoesOnFromItsFile) {
    TempDirectory directory;
    // Element 1 is the number of pairs, which the last part of this test replaces by 3. The state
    // file is the same for all three runs, so each later run meets what the first one saved.
    const std::vector<std::string> run = {"spsa", "2", "--jobs", "2", "--move-time", "5", "--moves", "8", "--net", "none",
                                          "--seed", "4", "--state", "s.txt"};
    const auto first = runProcess(QEV_TOOL_BINARY, run, "", directory.path());
    ASSERT_EQ(first.exitStatus, 0) << first.errors;
    const std::vector<std::string> output = lines(first.output);
    // A heading and then one line for each parameter.
    ASSERT_EQ(output.size(), 1u + StrongParameterCount) << first.output;
    EXPECT_EQ(output[0], "after 2 of 2 pairs:");
    // The name is spelled out here, while the loop below takes names from the table itself and
    // would not notice a renamed or reordered first entry.
    EXPECT_TRUE(std::regex_match(output[1], std::regex(R"(ReverseFutilityMargin \d+ \(shipped )" +
                                                        std::to_string(TunableConstants[0].value) + R"(\))")))
        << output[1];
    std::string error;
    const auto state = readSpsaState(readFile(directory.file("s.txt")), error);
    ASSERT_TRUE(state) << error;
    EXPECT_EQ(state->pairsPlayed, 2);
    // The state file and the printed lines must give the same rounded values, in the order of the
    // table.
    for (int i = 0; i < StrongParameterCount; ++i)
        EXPECT_EQ(output[1 + i], std::string(TunableConstants[i].name) + " " + std::to_string(state->rounded().values[i]) +
                                     " (shipped " + std::to_string(TunableConstants[i].value) + ")");

    // Done already: no game, the same values.
    const auto again = runProcess(QEV_TOOL_BINARY, run, "", directory.path());
    ASSERT_EQ(again.exitStatus, 0) << again.errors;
    EXPECT_EQ(again.output, first.output);
    std::vector<std::string> longer = run;
    longer[1] = "3";
    const auto refused = runProcess(QEV_TOOL_BINARY, longer, "", directory.path());
    EXPECT_EQ(refused.exitStatus, 2);
    // Compared as a whole, so any progress line printed before the refusal would fail the test
    // too.
    EXPECT_EQ(refused.errors, "qev-tool: s.txt is a run of 2 pairs, not 3\n");
}

// Three tools in a row on one directory: evolution leaves the generations, progress lets chosen
// ones play and writes progress.txt, and plot draws its curve from that table. Each step needs the
// files of the one before, so a failed step ends the test.
TEST(TunerTools, ProgressMeasuresChosenGenerationsAndThePlotDrawsTheCurve) {
    TempDirectory directory;
    const auto evolution = runProcess(QEV_TOOL_BINARY, {"evolution", "2", "--jobs", "4", "--move-time", "2", "--moves", "3"},
                                      "", directory.path());
    ASSERT_EQ(evolution.exitStatus, 0) << evolution.errors;
    const auto progress = runProcess(QEV_TOOL_BINARY,
                                     {"progress", "--games", "2", "--every", "2", "--move-time", "2", "--moves", "3", "--jobs", "2"},
                                     "", directory.path());
    ASSERT_EQ(progress.exitStatus, 0) << progress.errors;
    // Generations 0 and 2 of three blocks; each line on standard output as it is measured.
    const std::vector<std::string> table = lines(readFile(directory.file("progress.txt")));
    // A heading and one row for each of the two generations measured.
    ASSERT_EQ(table.size(), 3u);
    // The row is compared with its padding: the generation ends in column 10 and the number of
    // games, 2 as asked for, in column 17.
    EXPECT_EQ(table[1].rfind("         0      2 ", 0), 0u) << table[1];
    EXPECT_EQ(table[2].rfind("         2      2 ", 0), 0u) << table[2];
    EXPECT_EQ(progress.output, readFile(directory.file("progress.txt")));
    EXPECT_TRUE(std::filesystem::exists(directory.file("progress-2.pgn")));

    const auto plot = runProcess(QEV_TOOL_BINARY, {"plot"}, "", directory.path());
    ASSERT_EQ(plot.exitStatus, 0) << plot.errors;
    // Evolving for 2 generations gives blocks 0, 1 and 2, so 3 are drawn although only two were
    // measured.
    EXPECT_EQ(plot.output, "evolution.svg: 3 blocks, the strength curve of progress.txt\n");
    EXPECT_NE(readFile(directory.file("evolution.svg")).find("id=\"strength\""), std::string::npos);
}

// The files the tools will write are checked before any game is played or position read.
TEST(TunerTools, FilesThatCannotBeWrittenStopTheToolAtOnce) {
    // Each case names an output in a directory that must not exist on the machine running the
    // test.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"selfplay", "2", "-o", "/nonexistent/g.pgn"},
         "selfplay: cannot write /nonexistent/g.pgn: No such file or directory\n"},
        {{"tune", "a.pgn", "-o", "/nonexistent/w.txt"}, "tune: cannot write /nonexistent/w.txt: No such file or directory\n"},
        {{"tune", "a.pgn", "--members", "/nonexistent/m.txt"},
         "tune: cannot write /nonexistent/m.txt: No such file or directory\n"},
    };
    TempDirectory directory;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        // The tune cases name a.pgn, which does not exist in this directory either. That the error
        // is about the output shows that it is checked before the games are opened.
        const auto result = runProcess(QEV_TOOL_BINARY, c.args, "", directory.path());
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.errors, c.error);
        EXPECT_EQ(result.output, "");
    }
    // Checked once after the loop, for the cases together: a refused run must not leave a new file
    // behind, not even an empty one.
    EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
}

}  // namespace
}  // namespace qev
