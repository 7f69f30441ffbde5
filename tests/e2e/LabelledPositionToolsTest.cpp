/*
 * Runs the tool's positions, label and tune commands as separate processes in temporary
 * directories and checks their exit statuses, messages and files. The data takes the path a user's
 * would: PGN games become positions with a label, an engine labels them anew, and tuning fits
 * weights to them. Labelling runs against either the real engine or a shell script that speaks
 * just enough UCI, which makes scores, counts, deaths and hangs predictable. Written positions are
 * read back through the library's own parser, so the tests also hold the tool's output to the
 * format it accepts as input.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/Process.h"
#include "support/Texts.h"
#include "tuning/LabelledPositions.h"

namespace qev {
namespace {

using testing::lines;
using testing::readFile;
using testing::RunningProcess;
using testing::runProcess;
using testing::TempDirectory;

// Two finished games and one unfinished, in standard PGN.
constexpr const char* TinyPgn = R"([Event "Club"]
[White "A"]
[Black "B"]
[Result "1-0"]

1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. c3 Nf6 5. d4 exd4 6. cxd4 Bb4+ 7. Bd2 Bxd2+
8. Nbxd2 d5 9. exd5 Nxd5 10. Qb3 Nce7 11. O-O O-O 12. Rfe1 c6 13. a4 Be6
14. Bxd5 Bxd5 15. Qb4 a5 1-0

[Event "Club"]
[White "B"]
[Black "A"]
[Result "1/2-1/2"]

1. d4 d5 2. c4 e6 3. Nc3 Nf6 4. Bg5 Be7 5. e3 O-O 6. Nf3 Nbd7 7. Rc1 c6 8. Bd3 dxc4
9. Bxc4 Nd5 10. Bxe7 Qxe7 11. O-O Nxc3 12. Rxc3 e5 1/2-1/2

[Event "Club"]
[White "A"]
[Black "B"]
[Result "*"]

1. e4 c5 2. Nf3 d6 *
)";

// Three positions after a comment: White a queen up with Black to move, Black a queen up with
// White to move, and a level one.
constexpr const char* ThreePositions =
    "# three\n"
    "4k3/8/8/8/8/8/3Q4/4K3 b - - 0 40 0.5\n"
    "4k3/3q4/8/8/8/8/8/4K3 w - - 0 40 0.5\n"
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 0.5\n";

// Whether a process runs: a zombie has ended, though whoever reaps it may not have yet.
bool runs(const std::string& pid) {
    // The state letter follows the command name, which stands in parentheses and may hold spaces
    // or parentheses itself, so the search is for the last ")". In "123 (sh) S 1" the letter S is
    // two characters after it. A text without ")", as when nothing could be read, counts as not
    // running.
    const std::string stat = readFile("/proc/" + pid + "/stat");
    const std::size_t name = stat.rfind(')');
    return name != std::string::npos && name + 2 < stat.size() && stat[name + 2] != 'Z';
}

using testing::writeFile;

// A parse error marks the test as failed but does not stop it, because an ASSERT cannot be used in
// a function that returns a value. Callers that index the result therefore assert its size first.
std::vector<LabelledPosition> parsed(const std::string& text) {
    std::vector<LabelledPosition> positions;
    std::string error;
    EXPECT_TRUE(parseLabelledPositions(text, "out", positions, error)) << error;
    return positions;
}

// Drops the labels, so that the input and the output of a labelling run can be compared by
// position and order alone.
std::vector<std::string> fensOf(const std::vector<LabelledPosition>& positions) {
    std::vector<std::string> fens;
    for (const LabelledPosition& position : positions) fens.push_back(position.fen);
    return fens;
}

// A stand-in engine: answers the handshake and each search with one info line, a score of
// 100 centipawns. With "wdl" it lists UCI_ShowWDL and adds win, draw and loss counts once the
// option is set; without, a setoption ends it, as an engine might refuse an unknown option.
// "dies" ends it at the first search, "hangs" never answers one.
constexpr const char* FakeEngine = R"(mode=$1
wdl=""
while read -r line; do
  case "$line" in
    uci) echo "id name Fake"; [ "$mode" = wdl ] && echo "option name UCI_ShowWDL type check default false"; echo uciok ;;
    "setoption name UCI_ShowWDL value true") [ "$mode" = wdl ] || exit 4; wdl=" wdl 500 300 200" ;;
    isready) echo readyok ;;
    go*) [ "$mode" = dies ] && exit 3
         [ "$mode" = hangs ] && { echo $$ > searching; sleep 600; }
         echo "info depth 1 score cp 100$wdl nodes 1"; echo "info depth 1 currmove e2e4"; echo "bestmove 0000" ;;
    quit) exit 0 ;;
  esac
done
)";

TEST(LabelledPositionTools, PositionsDrawsTheSameSampleForTheSameSeedAndWritesEachPositionOnce) {
    TempDirectory directory;
    writeFile(directory.file("tiny.pgn"), TinyPgn);
    // Runs the command in the shared directory and hands back standard error, where the summary
    // goes. Standard output must stay empty, since the positions go to the file named by -o.
    auto positions = [&](const std::vector<std::string>& options, const char* out) {
        std::vector<std::string> args = {"positions", "tiny.pgn", "-o", out};
        args.insert(args.end(), options.begin(), options.end());
        const auto result = runProcess(QEV_TOOL_BINARY, args, "", directory.path());
        EXPECT_EQ(result.exitStatus, 0) << result.errors;
        EXPECT_EQ(result.output, "");
        return result.errors;
    };
    // Two games have a result and give three positions each, hence 2 * 3 = 6. The third ends in
    // "*": it is read but not used. The check stops at "of", so the number of positions to draw
    // from is left open.
    const std::string summary = positions({"--per-game", "3", "--seed", "7"}, "a.txt");
    EXPECT_EQ(summary.rfind("positions: 3 games read, 2 with a result used, 0 with an unreadable move; 6 positions "
                            "written to a.txt, of ",
                            0),
              0u)
        << summary;
    positions({"--per-game", "3", "--seed", "7"}, "b.txt");
    positions({"--per-game", "3"}, "c.txt");
    const std::string text = readFile(directory.file("a.txt"));
    EXPECT_EQ(readFile(directory.file("b.txt")), text);
    EXPECT_NE(readFile(directory.file("c.txt")), text);  // the seed draws
    const std::vector<LabelledPosition> drawn = parsed(text);
    // The loop below takes indexes 0 to 2 for the first game and 3 to 5 for the second, which
    // holds just for a count of six.
    ASSERT_EQ(drawn.size(), 6u);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(drawn[i].fen);
        // Three of each finished game, in its order, with its result; none of the opening.
        EXPECT_EQ(drawn[i].label, i < 3 ? 1.0 : 0.5);
        // These runs give no --skip, so this bound is met by the tool's default.
        EXPECT_GE(fenPlies(drawn[i].fen), 8);
        // Indexes 0 and 3 begin a game; the others have a predecessor from the same game, and
        // their ply count must be strictly higher, which also rules out drawing one position
        // twice.
        if (i % 3 > 0) {
            EXPECT_GT(fenPlies(drawn[i].fen), fenPlies(drawn[i - 1].fen));
        }
    }

    // The file twice over and every position from the first move: the second copy adds nothing,
    // nor does the initial position of the second game.
    positions({"--per-game", "1000", "--skip", "0"}, "all.txt");
    writeFile(directory.file("twice.pgn"), std::string(TinyPgn) + "\n" + TinyPgn);
    const auto twice = runProcess(QEV_TOOL_BINARY, {"positions", "twice.pgn", "-o", "twice.txt", "--per-game", "1000",
                                                    "--skip", "0"},
                                  "", directory.path());
    ASSERT_EQ(twice.exitStatus, 0) << twice.errors;
    const std::vector<LabelledPosition> all = parsed(readFile(directory.file("all.txt")));
    // Comparing the bytes covers the order and the labels as well as the set of positions.
    EXPECT_EQ(readFile(directory.file("twice.txt")), readFile(directory.file("all.txt")));
    std::set<std::string> distinct;
    // The key leaves out the two counters at the end of the FEN. The inner rfind finds the last
    // space and the outer one the space before it, so "... w KQkq - 0 1" is cut to "... w KQkq -".
    // Positions that differ in their counters alone count as the same.
    for (const LabelledPosition& position : all)
        distinct.insert(position.fen.substr(0, position.fen.rfind(' ', position.fen.rfind(' ') - 1)));
    EXPECT_EQ(distinct.size(), all.size());
    // The prefix covers ranks 8 to 3. In both finished games White's first move puts a pawn on
    // rank 4, so no later position of theirs matches, and the single match is the initial position
    // they share.
    const auto initial = [](const LabelledPosition& p) { return p.fen.rfind("rnbqkbnr/pppppppp/8/8/8/8/", 0) == 0; };
    EXPECT_EQ(std::count_if(all.begin(), all.end(), initial), 1);
    // More than six positions here show that the default skip and the limit per game did hold some
    // back in the earlier runs.
    EXPECT_GT(all.size(), drawn.size());
}

TEST(LabelledPositionTools, LabelWithTheEngineItselfKeepsTheOrderAndSeesFromWhite) {
    TempDirectory directory;
    writeFile(directory.file("three.txt"), ThreePositions);
    // Two jobs share three positions, so answers may arrive out of order, and the order check
    // below has something to catch.
    const auto result = runProcess(QEV_TOOL_BINARY,
                                   {"label", "three.txt", "-o", "out.txt", "--engine", QEV_BINARY, "--jobs", "2",
                                    "--nodes", "2000"},
                                   "", directory.path());
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    // The comment line of the input is not counted among the 3 positions. The text after "written
    // to out.txt in" is the time taken, which varies and is left out.
    EXPECT_NE(result.errors.find("label: 3 positions of three.txt labelled by \"" + std::string(QEV_BINARY) +
                                 "\" at 2000 nodes, 0 from its win, draw and loss counts; written to out.txt in "),
              std::string::npos)
        << result.errors;
    const std::string text = readFile(directory.file("out.txt"));
    const std::vector<LabelledPosition> labelled = parsed(text);
    ASSERT_EQ(labelled.size(), 3u);
    EXPECT_EQ(fensOf(labelled), fensOf(parsed(ThreePositions)));
    // In the first two positions the side to move is a queen down, so the engine's own view is bad
    // in both. Turned to White's view, one label must come out high and the other low; without
    // that step both would be low.
    EXPECT_GT(labelled[0].label, 0.9);  // White's queen, Black to move
    EXPECT_LT(labelled[1].label, 0.1);
    // The level position gets a wide band, because its exact score depends on the engine's
    // evaluation and search.
    EXPECT_GT(labelled[2].label, 0.3);
    EXPECT_LT(labelled[2].label, 0.7);
    // A label has at most four decimals, and the two ends are written bare: "0.5" and "1" match,
    // while "1.0" and "0.50000" do not.
    for (const std::string& line : lines(text))
        EXPECT_TRUE(std::regex_match(line, std::regex(".* (0|1|0\\.\\d{1,4})"))) << line;
    EXPECT_FALSE(std::filesystem::exists(directory.file("out.txt.part")));
}

// The stand-in's score is 100 centipawns; its counts 500, 300 and 200 per mille.
TEST(LabelledPositionTools, LabelTakesWinDrawLossWhereTheEngineOffersIt) {
    // The score of 100 centipawns becomes 1 / (1 + 10^(-100/400)) = 1 / 1.5623, about 0.6401. The
    // counts give (500 + 300 / 2) / 1000 = 0.65. The two are near each other but far enough apart
    // for the narrow tolerance below to tell which one was used.
    const double fromScore = 1.0 / (1.0 + std::pow(10.0, -0.25));
    const struct {
        const char* mode;
        std::vector<std::string> options;
        double white;  // White to move; Black's is the other side's
        // How many of the three positions the summary must report as labelled from the counts: all
        // of them or none.
        int fromWdl;
    } cases[] = {
        {"wdl", {}, 0.65, 3},
        {"wdl", {"--wdl"}, 0.65, 3},
        {"wdl", {"--cp"}, fromScore, 0},
        {"plain", {}, fromScore, 0},  // never sent the option it does not list
    };
    TempDirectory directory;
    writeFile(directory.file("three.txt"), ThreePositions);
    writeFile(directory.file("fake.sh"), FakeEngine);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mode << " " << (c.options.empty() ? "" : c.options[0]));
        // The engine command, with the script's mode in it, is one argument of --engine. The
        // relative name fake.sh is found because the run's working directory is the temporary one.
        std::vector<std::string> args = {"label", "three.txt", "-o", "out.txt", "--engine",
                                         std::string("sh fake.sh ") + c.mode, "--jobs", "3"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto result = runProcess(QEV_TOOL_BINARY, args, "", directory.path());
        ASSERT_EQ(result.exitStatus, 0) << result.errors;
        // The comma before the number and the semicolon after the phrase pin the whole count, so a
        // 3 cannot match the end of a longer number.
        EXPECT_NE(result.errors.find(", " + std::to_string(c.fromWdl) + " from its win, draw and loss counts;"),
                  std::string::npos)
            << result.errors;
        const std::vector<LabelledPosition> labelled = parsed(readFile(directory.file("out.txt")));
        ASSERT_EQ(labelled.size(), 3u);
        // The script answers every position alike, from the mover's view, so with Black to move
        // the label is the complement: 1 - 0.65 = 0.35. The tolerance is half a unit of the fourth
        // decimal, the most that rounding can take away.
        EXPECT_NEAR(labelled[0].label, 1.0 - c.white, 0.00005);  // Black to move
        EXPECT_NEAR(labelled[1].label, c.white, 0.00005);
        EXPECT_NEAR(labelled[2].label, c.white, 0.00005);
    }
}

// A failed run names the engine and the position, and leaves the old OUT as it was.
TEST(LabelledPositionTools, LabelStopsAtAnEngineThatCannotStartOrDiesOrAtABadLine) {
    const struct {
        std::string engine;
        const char* input;
        int status;
        const char* error;  // the last line of standard error
    } cases[] = {
        {"/nonexistent/engine", ThreePositions, 1,
         "label: engine \"/nonexistent/engine\" ended before uciok (exit status 127); out.txt not written"},
        {"sh fake.sh dies", ThreePositions, 1,
         "label: engine \"sh fake.sh dies\" ended before bestmove at line 2 of three.txt (exit status 3); out.txt not "
         "written"},
        {"sh fake.sh", "# a\n4k3/8/8/8/8/8/3Q4/4K3 b - - 0 40 0.5\n4k3/8/8/8/8/8/3Q4/4K3 b - - 0 40 7\n", 2,
         "qev-tool: three.txt:3: the label must be a number from 0 to 1, not \"7\""},
    };
    TempDirectory directory;
    writeFile(directory.file("fake.sh"), FakeEngine);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engine);
        writeFile(directory.file("three.txt"), c.input);
        // Written anew for each row, so that a run which emptied or replaced OUT before failing
        // would be noticed.
        writeFile(directory.file("out.txt"), "old\n");
        const auto result = runProcess(QEV_TOOL_BINARY,
                                       {"label", "three.txt", "-o", "out.txt", "--engine", c.engine, "--jobs", "1"}, "",
                                       directory.path());
        EXPECT_EQ(result.exitStatus, c.status);
        // Calling back() on an empty vector is undefined, so an empty standard error has to end
        // the test here.
        ASSERT_FALSE(lines(result.errors).empty());
        EXPECT_EQ(lines(result.errors).back(), c.error);
        EXPECT_EQ(readFile(directory.file("out.txt")), "old\n");
        EXPECT_FALSE(std::filesystem::exists(directory.file("out.txt.part")));
    }
    const auto missing = runProcess(QEV_TOOL_BINARY, {"label", "three.txt", "-o", "out.txt"}, "", directory.path());
    EXPECT_EQ(missing.exitStatus, 2);
    EXPECT_NE(missing.errors.find("--engine COMMAND is missing"), std::string::npos) << missing.errors;
}

TEST(LabelledPositionTools, ASignalStopsTheEnginesAndWritesNothing) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        // The directory must be new for each signal: a "searching" file left from the first round
        // would end the second round's wait at once, with the number of a process that has already
        // ended.
        TempDirectory directory;
        writeFile(directory.file("three.txt"), ThreePositions);
        writeFile(directory.file("fake.sh"), FakeEngine);
        RunningProcess run(QEV_TOOL_BINARY,
                           {"label", "three.txt", "-o", "out.txt", "--engine", "sh fake.sh hangs", "--jobs", "1"},
                           directory.path());
        // The engine writes its number once it searches, long after the signals are caught.
        const std::string searching = directory.file("searching");
        // Waits up to 300 * 100 ms = 30 s. The loop looks for content and not for the file's
        // existence, since the shell creates the file empty before echo writes to it.
        for (int wait = 0; wait < 300 && readFile(searching).empty(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::string engine = readFile(searching);
        ASSERT_FALSE(engine.empty());
        engine.pop_back();  // its newline
        // Unless the engine is seen running before the signal, finding it gone at the end would
        // prove nothing.
        EXPECT_TRUE(runs(engine));
        run.signal(signal);
        const auto result = run.finish();
        // The usual shell convention for an end by signal: 130 for SIGINT and 143 for SIGTERM.
        EXPECT_EQ(result.exitStatus, 128 + signal);
        EXPECT_EQ(lines(result.errors).back(), "label: stopped by a signal; out.txt not written");
        EXPECT_FALSE(std::filesystem::exists(directory.file("out.txt")));
        EXPECT_FALSE(std::filesystem::exists(directory.file("out.txt.part")));
        // The shell's own children are killed with it, but may take a moment to end.
        for (int wait = 0; wait < 100 && runs(engine); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(runs(engine));
    }
}

TEST(LabelledPositionTools, TuneFitsALabelledFileAndHoldsOutEveryHthPosition) {
    TempDirectory directory;
    writeFile(directory.file("tiny.pgn"), TinyPgn);
    const auto made = runProcess(
        QEV_TOOL_BINARY, {"positions", "tiny.pgn", "-o", "p.txt", "--per-game", "1000", "--skip", "0"}, "",
        directory.path());
    ASSERT_EQ(made.exitStatus, 0) << made.errors;
    // Counted from the file and not written as a number, so the expectation below follows whatever
    // the positions command makes of the games.
    const std::size_t count = parsed(readFile(directory.file("p.txt"))).size();
    const auto tuned = runProcess(QEV_TOOL_BINARY,
                                  {"tune", "--positions", "p.txt", "-o", "w.txt", "--jobs", "2", "--hold-out", "4"}, "",
                                  directory.path());
    ASSERT_EQ(tuned.exitStatus, 0) << tuned.errors;
    // Whole division gives the share held out: of 41 positions, 41 / 4 = 10 would be checked and
    // 31 fitted.
    const std::string expected = "tune: " + std::to_string(count) + " labelled positions of p.txt, " +
                                 std::to_string(count - count / 4) + " to fit and " + std::to_string(count / 4) +
                                 " to check\n";
    EXPECT_EQ(tuned.errors.rfind(expected, 0), 0u) << tuned.errors;
    EXPECT_NE(tuned.errors.find("tune: done;"), std::string::npos) << tuned.errors;
    // The weights go both to the -o file and to standard output, byte for byte the same.
    EXPECT_EQ(tuned.output, readFile(directory.file("w.txt")));

    // Missing, unreadable and malformed input all end with status 2. The last row passes a PGN
    // file where labelled positions are expected, so its very first line, an Event tag, is
    // refused.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } failures[] = {
        {{"tune", "-o", "w.txt"}, "PGN or --positions FILE is missing"},
        {{"tune", "--positions", "missing.txt"}, "qev-tool: cannot read missing.txt: No such file or directory\n"},
        {{"tune", "--positions", "tiny.pgn"}, "qev-tool: tiny.pgn:1: expected a FEN of six fields and a label\n"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.args.back());
        const auto result = runProcess(QEV_TOOL_BINARY, f.args, "", directory.path());
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_NE(result.errors.find(f.error), std::string::npos) << result.errors;
    }
}

}  // namespace
}  // namespace qev
