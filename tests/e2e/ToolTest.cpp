/*
 * Runs the qev-tool binary with chosen arguments and checks what a user or script would see: the
 * exit status, standard output and standard error. The checks pin exact texts, so rewording a
 * message or realigning a score row fails here. Tests that read or write files create a
 * TempDirectory and pass its path to runProcess, which lets the arguments use bare file names. The
 * two help tests take their command list from the tool's own usage text through listedSynopses, so
 * a new command is covered as soon as it is listed there.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "support/Process.h"
#include "support/Texts.h"

namespace qev {
namespace {

using testing::runProcess;
using testing::TempDirectory;

// The synopsis lines of qev-tool's own list, without their "  qev-tool " lead.
std::vector<std::string> listedSynopses() {
    // Run without arguments, the tool prints its usage list to standard error, so the list is read
    // from errors and not from output.
    std::istringstream list(runProcess(QEV_TOOL_BINARY, {}, "").errors);
    std::vector<std::string> synopses;
    const std::string lead = "  qev-tool ";
    // rfind with position 0 can match only at the start of the line, so it works as a prefix test.
    // If the lead text changed, no line would match and the result would be empty; the callers'
    // check for at least 11 entries keeps their loops from passing on nothing.
    for (std::string line; std::getline(list, line);)
        if (line.rfind(lead, 0) == 0) synopses.push_back(line.substr(lead.size()));
    return synopses;
}

TEST(Tool, MovesPerftDivide) {
    auto result = runProcess(QEV_TOOL_BINARY, {"moves"}, "");
    // Without a FEN the command uses the initial position: 4 knight moves and 16 pawn moves. The
    // whole line is compared, so the order of the moves and the closing newline are pinned too.
    EXPECT_EQ(result.output,
              "b1a3 b1c3 g1f3 g1h3 a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4\n");
    result = runProcess(QEV_TOOL_BINARY, {"perft", "3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"}, "");
    EXPECT_EQ(result.output, "2812\n");
    EXPECT_EQ(result.exitStatus, 0);
    // The speed goes to standard error, which leaves the bare node count on standard output for
    // the exact comparison above.
    EXPECT_NE(result.errors.find("nodes/s"), std::string::npos);
    result = runProcess(QEV_TOOL_BINARY, {"divide", "2", "4k3/8/8/8/8/8/8/R3K3 w Q -"}, "");
    // The FEN leaves out its two move counters, which is accepted. The first line must be a rook
    // move, and the newline before e1c1 makes castling stand at the start of a later line, so the
    // king's two-square move is counted as a root move of its own.
    EXPECT_EQ(result.output.rfind("a1a2 ", 0), 0u);
    EXPECT_NE(result.output.find("\ne1c1 "), std::string::npos);
    EXPECT_NE(result.output.find("\ntotal "), std::string::npos);
    EXPECT_EQ(runProcess(QEV_TOOL_BINARY, {"moves", "7k/8/8/8/8/8/8/K7 b - -"}, "").output, "h8g8 h8g7 h8h7\n");
}

// Each bad call must give status 2, say something on standard error and print nothing on standard
// output, so a script never takes half a result for an answer.
TEST(Tool, BadInputExitsWithStatusTwo) {
    // The cases go from no command at all, through a missing, non-numeric or negative depth, to a
    // FEN with enough fields but an empty board, and last a valid call with one word too many.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"nonsense"},
        {"perft"},
        {"perft", "x"},
        {"perft", "-1"},
        {"perft", "2", "not a fen"},
        {"moves", "8/8/8/8/8/8/8/8 w - -"},
        {"divide", "1", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "extra"},
    };
    for (const auto& args : cases) {
        const auto result = runProcess(QEV_TOOL_BINARY, args, "");
        // The first case has no arguments, so args[0] may be read for the failure message only
        // after the empty check.
        EXPECT_EQ(result.exitStatus, 2) << (args.empty() ? "" : args[0]);
        EXPECT_TRUE(result.output.empty());
        EXPECT_FALSE(result.errors.empty());
    }
}

// Unreadable files and a text without games are errors with status 2, while a file of zero length
// is accepted with a note. The pgn and score commands must agree on this, so each case runs
// through both.
TEST(Tool, ScoreNamesAFileItCannotScore) {
    testing::TempDirectory directory;
    // A failed ASSERT returns only from the lambda, not from the test; the failure is still
    // recorded, but the lines after the call go on running.
    const auto write = [&](const char* name, const char* text) {
        std::FILE* file = std::fopen(directory.file(name).c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs(text, file);
        std::fclose(file);
    };
    write("empty.pgn", "");
    write("notes.txt", "no games here\n");
    // A path that exists but is a directory must be reported differently from one that does not
    // exist. The expected words after the colon are the system's own error texts.
    std::filesystem::create_directory(directory.file("folder"));
    const struct {
        const char* file;
        const char* error;  // empty: scored
    } cases[] = {
        {"folder", "cannot read \"folder\": Is a directory"},
        {"missing.pgn", "cannot read \"missing.pgn\": No such file or directory"},
        {"notes.txt", "\"notes.txt\" holds no game"},
        {"empty.pgn", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The converter reads its files as the score does.
        const auto converted = runProcess(QEV_TOOL_BINARY, {"pgn", c.file}, "", directory.path());
        // The error field is never null, so looking at its first character is enough: a terminator
        // there means the case should succeed with status 0.
        EXPECT_EQ(converted.exitStatus, *c.error != '\0' ? 2 : 0);
        if (*c.error != '\0') {
            EXPECT_EQ(converted.errors, std::string("qev-tool: ") + c.error + "\n");
        }
        const auto result = runProcess(QEV_TOOL_BINARY, {"score", c.file}, "", directory.path());
        if (*c.error != '\0') {
            EXPECT_EQ(result.exitStatus, 2);
            EXPECT_EQ(result.errors, std::string("qev-tool: ") + c.error + "\n");
            EXPECT_TRUE(result.output.empty());
        } else {
            EXPECT_EQ(result.exitStatus, 0);
            // The note about the empty file is part of the normal output, not of the errors,
            // because the run counts as a success.
            EXPECT_NE(result.output.find("note: \"empty.pgn\" is empty\n"), std::string::npos) << result.output;
        }
    }
}

// Draws alone still leave a spread: a real interval and a ratio that moves, from a PGN's Result
// tags and from a test run whose games all stop undecided.
TEST(Tool, ScoreOfDrawsAloneGivesARealIntervalAndRatio) {
    TempDirectory directory;
    std::string games;
    // Colours alternate: A has White in the even games and B in the odd ones, so each plays five
    // games with either colour and all ten end in a draw.
    for (int g = 0; g < 10; ++g)
        games += std::string("[White \"") + (g % 2 == 0 ? "A" : "B") + "\"]\n[Black \"" + (g % 2 == 0 ? "B" : "A") +
                 "\"]\n[Result \"1/2-1/2\"]\n\n1. e4 e5 1/2-1/2\n\n";
    testing::writeFile(directory.file("draws.pgn"), games);
    const auto score = runProcess(QEV_TOOL_BINARY, {"score", "draws.pgn", "--sprt", "0", "20"}, "", directory.path());
    ASSERT_EQ(score.exitStatus, 0) << score.errors;
    const std::vector<std::string> table = testing::lines(score.output);
    ASSERT_EQ(table.size(), 5u) << score.output;
    // With a win and a loss added to the ten draws the variance of a game is 0.5 / 13:
    // 0.5 +- 1.96 sqrt(1 / 260) = 0.5 +- 0.121553, +-86.2 Elo; the ratio -10 x 13 (s1 - 0.5)^2 for +20.
    EXPECT_EQ(table[1], "A          10      0      0     10   50.0%    +0.0     -86.2 to +86.2      -     0");
    EXPECT_EQ(table[2], "B          10      0      0     10   50.0%    +0.0     -86.2 to +86.2      -     0");
    // Elo +20 is an expected score s1 of 1 / (1 + 10^(-20/400)) = 0.52875, so the ratio is -130 x
    // 0.02875^2 = -0.107. The bounds are ln(0.05 / 0.95) = -2.944 and its opposite; the ratio lies
    // between them, hence no decision.
    EXPECT_EQ(table[4], "SPRT: no decision: LLR -0.107 (bounds -2.944 to 2.944), H0 Elo +0, H1 Elo +20, alpha 0.05, "
                        "beta 0.05, for A");

    // Games stopped after one move a side are draws: four of them give 0.5 / 7, 0.5 +- 0.261913,
    // +-202.1 Elo, and the ratio -4 x 7 (s1 - 0.5)^2; the score of the file agrees.
    const auto run = runProcess(QEV_TOOL_BINARY, {"test", "4", "--moves", "1", "--move-time", "1", "--jobs", "2",
                                                  "--seed", "1", "--sprt", "0", "20"}, "", directory.path());
    // This run has to come before the next score call: it leaves Testing.pgn in the temporary
    // directory, and that file is then scored with the same move limit and the same hypotheses.
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_NE(run.output.find("SPRT: no decision: LLR -0.023 (bounds -2.944 to 2.944)"), std::string::npos) << run.output;
    // The upper end of the interval is a score of 0.761913, and 400 x log10(0.761913 / 0.238087) =
    // 202.1 Elo. The ratio is -28 x 0.02875^2 = -0.023.
    EXPECT_NE(run.output.find("after 4 games: score 50.0%, Elo +0.0 (95% interval -202.1 to +202.1)\n"), std::string::npos)
        << run.output;
    const auto file = runProcess(QEV_TOOL_BINARY, {"score", "Testing.pgn", "--moves", "1", "--sprt", "0", "20"}, "",
                                 directory.path());
    ASSERT_EQ(file.exitStatus, 0) << file.errors;
    EXPECT_EQ(testing::lines(file.output)[1], "Engine 1      4      0      0      4   50.0%    +0.0   -202.1 to +202.1      -     0");
    EXPECT_NE(file.output.find("SPRT: no decision: LLR -0.023 (bounds -2.944 to 2.944)"), std::string::npos) << file.output;

    // No game at all: the test at its start, and no score to give.
    const auto none = runProcess(QEV_TOOL_BINARY, {"test", "0", "--sprt", "0", "20"}, "", directory.path());
    // Zero games is a valid count: the run succeeds, the ratio stays at exactly 0, and words
    // replace the score, which would otherwise need a division by the number of games.
    ASSERT_EQ(none.exitStatus, 0) << none.errors;
    EXPECT_NE(none.output.find("SPRT: no decision: LLR 0.000 (bounds -2.944 to 2.944)"), std::string::npos) << none.output;
    EXPECT_NE(none.output.find("after 0 games: no score\n"), std::string::npos) << none.output;
}

// Asked for, the list goes to standard output and the exit is clean: a line for every command
// of the usage list, the worker's command left out as it is there.
TEST(Tool, HelpListsEveryCommandOnALineOfItsOwn) {
    const std::vector<std::string> synopses = listedSynopses();
    // Guards the comparison at the end, which would say little if the usage list came back nearly
    // empty.
    ASSERT_GE(synopses.size(), 11u);
    for (const char* word : {"--help", "-h"}) {
        SCOPED_TRACE(word);
        const auto help = runProcess(QEV_TOOL_BINARY, {word}, "");
        EXPECT_EQ(help.exitStatus, 0);
        EXPECT_EQ(help.errors, "");
        EXPECT_EQ(help.output.rfind("usage: qev-tool COMMAND [ARGS]\n", 0), 0u) << help.output;
        std::vector<std::string> listed;
        std::istringstream lines(help.output);
        for (std::string line; std::getline(lines, line);) {
            // The entries stand two spaces in; the synopsis's second line further.
            if (line.rfind("  ", 0) != 0 || line[2] == ' ') continue;
            // The name runs from column 2 to the next space, so an entry that begins with "-h,
            // --help" yields "-h,", comma included. That is why this odd word is added to the
            // expected list below.
            const std::size_t end = line.find(' ', 2);
            // A name, then its summary.
            ASSERT_NE(end, std::string::npos) << line;
            EXPECT_NE(line.find_first_not_of(' ', end), std::string::npos) << line;
            listed.push_back(line.substr(2, end - 2));
        }
        std::vector<std::string> expected;
        for (const std::string& synopsis : synopses) expected.push_back(synopsis.substr(0, synopsis.find(' ')));
        expected.push_back("-h,");
        // Comparing whole vectors checks the order as well: the help must list the commands as the
        // usage list does, each once, with its own help entry last.
        EXPECT_EQ(listed, expected);
    }
}

// Each command's --help starts with the very synopsis of the list and describes every option in it.
TEST(ToolArguments, EveryCommandHasHelp) {
    const std::vector<std::string> synopses = listedSynopses();
    ASSERT_GE(synopses.size(), 11u);
    for (const std::string& synopsis : synopses) {
        SCOPED_TRACE(synopsis);
        const std::string command = synopsis.substr(0, synopsis.find(' '));
        const auto result = runProcess(QEV_TOOL_BINARY, {command, "--help"}, "");
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.errors, "");
        // The match is anchored at the start and includes the newline, so a synopsis that goes on
        // further than the listed one fails.
        EXPECT_EQ(result.output.rfind("usage: qev-tool " + synopsis + "\n", 0), 0u) << result.output;
        std::istringstream words(synopsis);
        for (std::string word; words >> word;) {
            // Only options in brackets are looked up; operands, value names and options that stand
            // without a bracket are passed over.
            if (word.rfind("[-", 0) != 0) continue;
            // For "[--commands]" the closing bracket is at index 11, so 10 characters are taken.
            // For "[--moves", whose value is the next word, nothing is found and the huge count
            // simply takes the rest of the word.
            const std::string option = word.substr(1, word.find_first_of(" ]") - 1);
            EXPECT_NE(result.output.find("\n  " + option + " "), std::string::npos) << option;
        }
        EXPECT_NE(result.output.find("\n  --help "), std::string::npos);
    }
    const auto test = runProcess(QEV_TOOL_BINARY, {"test", "--help"}, "");
    // Here the value names are searched for as well, which the loop above does not do: it looks
    // for the option name alone.
    for (const char* option : {"--jobs N", "--commands", "--move-time MS", "--moves N", "--seed S"})
        EXPECT_NE(test.output.find(option), std::string::npos) << option;
    // --help wins over what else is wrong on the line.
    EXPECT_EQ(runProcess(QEV_TOOL_BINARY, {"perft", "x", "--help"}, "").exitStatus, 0);
}

// Covers how a wrong argument is reported: status 2, nothing on standard output, and one line
// naming the command, the argument, the rule it breaks and the value given.
TEST(ToolArguments, ErrorsNameTheArgumentAndTheReason) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Many values sit just past a limit, such as 13 for a depth of 0 to 12, 641 for a history of 0
    // to 640, and 4294967296, one more than 32 bits hold. "--move" is ambiguous because both
    // --moves and --move-time begin with it. In the last case, two games starting at number
    // 4294967295 would need one number beyond the range.
    const Case cases[] = {
        {{"test", "3", "--jobs", "0"}, "qev-tool test: --jobs must be an integer from 1 to 1024, not \"0\""},
        {{"test", "3", "--jobs=two"}, "qev-tool test: --jobs must be an integer from 1 to 1024, not \"two\""},
        {{"test", "3", "--jobs"}, "qev-tool test: --jobs needs a value (N)"},
        {{"test", "3", "--commands=yes"}, "qev-tool test: --commands takes no value"},
        {{"test", "3", "--move", "5"}, "qev-tool test: ambiguous option --move"},
        {{"test", "3", "--colour", "white"}, "qev-tool test: unknown option --colour"},
        {{"test", "3", "4"}, "qev-tool test: unexpected argument \"4\""},
        {{"evolution"}, "qev-tool evolution: GENERATIONS is missing"},
        {{"evolution", "1", "--commands"}, "qev-tool evolution: unknown option --commands"},
        {{"perft", "13"}, "qev-tool perft: DEPTH must be an integer from 0 to 12, not \"13\""},
        {{"eval", "--history=641"}, "qev-tool eval: --history must be an integer from 0 to 640, not \"641\""},
        {{"plot", "-o"}, "qev-tool plot: -o needs a value (SVG)"},
        {{"score"}, "qev-tool score: PGN is missing"},
        {{"score", "a.pgn", "--sprt", "5"}, "qev-tool score: --sprt needs two values (ELO0 ELO1)"},
        {{"score", "a.pgn", "--sprt"}, "qev-tool score: --sprt needs two values (ELO0 ELO1)"},
        {{"score", "a.pgn", "--sprt=10", "0"},
         "qev-tool score: --sprt must be two Elo differences ELO0 < ELO1 from -1000 to 1000, not \"10 0\""},
        {{"test", "2", "--alpha", "0.1"}, "qev-tool test: --alpha and --beta go with --sprt ELO0 ELO1"},
        {{"test", "2", "--sprt", "0", "5", "--beta=0.7"},
         "qev-tool test: --beta must be a probability between 0 and 0.5, not \"0.7\""},
        {{"evolution", "1", "--sprt", "0", "5"}, "qev-tool evolution: unknown option --sprt"},
        {{"tune", "a.pgn", "--hold-out", "1"},
         "qev-tool tune: --hold-out must be 0 or an integer from 2 to 1000, not \"1\""},
        {{"tune", "a.pgn", "-o"}, "qev-tool tune: -o needs a value (WEIGHTS)"},
        {{"selfplay"}, "qev-tool selfplay: GAMES is missing"},
        {{"progress", "--games=3"}, "qev-tool progress: --games must be an even integer from 2 to 100000, not \"3\""},
        {{"pgn", "a.pgn", "--moves", "x"}, "qev-tool pgn: --moves must be an integer from 1 to 300, not \"x\""},
        {{"bench", "--search", "fast"}, "qev-tool bench: --search must be designed or strong, not \"fast\""},
        {{"search", "3", "--search"}, "qev-tool search: --search needs a value (designed|strong)"},
        {{"test", "2", "--search=Strong"}, "qev-tool test: --search must be designed or strong, not \"Strong\""},
        {{"selfplay", "2", "--search", ""}, "qev-tool selfplay: --search must be designed or strong, not \"\""},
        {{"evolution", "1", "--search", "3"}, "qev-tool evolution: --search must be designed or strong, not \"3\""},
        {{"openings"}, "qev-tool openings: LINES is missing"},
        {{"openings", "0"}, "qev-tool openings: LINES must be an integer from 1 to 100000, not \"0\""},
        {{"openings", "3", "--plies", "41"}, "qev-tool openings: --plies must be an integer from 1 to 40, not \"41\""},
        {{"openings", "3", "--margin=-5"}, "qev-tool openings: --margin must be an integer from 0 to 1000, not \"-5\""},
        {{"openings", "3", "--choice-depth", "0"},
         "qev-tool openings: --choice-depth must be an integer from 1 to 64, not \"0\""},
        {{"openings", "3", "--seed", "4294967296"},
         "qev-tool openings: --seed must be an integer from 0 to 4294967295, not \"4294967296\""},
        {{"datagen", "100"}, "qev-tool datagen: -o FILE is required"},
        {{"datagen", "0", "-o", "d.bin"}, "qev-tool datagen: give POSITIONS, --games G, or both"},
        {{"datagen", "10", "-o", "d.bin", "--nodes", "50"},
         "qev-tool datagen: --nodes must be an integer from 100 to 100000000, not \"50\""},
        {{"datagen", "10", "-o", "d.bin", "--commands"}, "qev-tool datagen: --commands needs --games G"},
        {{"datagen", "0", "-o", "d.bin", "--games", "5", "--chunk", "2"}, "qev-tool datagen: --chunk goes with --commands"},
        {{"datagen", "0", "-o", "d.bin", "--first-game", "4294967295", "--games", "2"},
         "qev-tool datagen: --first-game and --games go past game 4294967295"},
    };
    // The directory stays without a.pgn, yet the cases naming it expect complaints about options.
    // So arguments must be checked before input files are opened.
    TempDirectory directory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const auto result = runProcess(QEV_TOOL_BINARY, c.args, "", directory.path());
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.output, "");
        const std::string command = c.args[0];
        // The messages in the table leave out the hint that ends every one of them. It is added
        // here, and the comparison is for equality, so extra text would fail.
        EXPECT_EQ(result.errors, std::string(c.message) + " (qev-tool " + command + " --help shows the usage)\n");
    }
}

// "--opt=V" and "--opt V" are the same, before or after the operands.
TEST(ToolArguments, ValuesAttachedOrApart) {
    const std::string fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    const auto apart = runProcess(QEV_TOOL_BINARY, {"eval", "--history", "40", fen}, "");
    ASSERT_EQ(apart.exitStatus, 0) << apart.errors;
    EXPECT_EQ(runProcess(QEV_TOOL_BINARY, {"eval", fen, "--history=40"}, "").output, apart.output);
    // The knights' closeness weight reads the history here, so a value that went unread would show.
    EXPECT_NE(runProcess(QEV_TOOL_BINARY, {"eval", fen}, "").output, apart.output);
    // After "--" a word is an operand even where it looks like an option.
    EXPECT_EQ(runProcess(QEV_TOOL_BINARY, {"moves", "--", "7k/8/8/8/8/8/8/K7 b - -"}, "").output, "h8g8 h8g7 h8h7\n");
    // The word gets as far as the FEN reader, which sees one field. Its message has neither the
    // command name nor the usage hint that argument errors carry.
    EXPECT_EQ(runProcess(QEV_TOOL_BINARY, {"moves", "--", "--history"}, "").errors,
              "qev-tool: bad FEN \"--history\": expected 4 to 6 fields\n");

    TempDirectory directory;
    // An option of two values takes the word after its value, whatever it looks like, and the
    // operands after it stay operands.
    {
        std::FILE* file = std::fopen(directory.file("g.pgn").c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n\n"
                   "[White \"B\"]\n[Black \"A\"]\n[Result \"1/2-1/2\"]\n\n1. e4 e5 1/2-1/2\n",
                   file);
        std::fclose(file);
    }
    // Both values begin with a dash and must still be read as numbers, not as options, and g.pgn
    // after them must remain the operand.
    const auto pair = runProcess(QEV_TOOL_BINARY, {"score", "--sprt", "-10", "-5", "g.pgn"}, "", directory.path());
    ASSERT_EQ(pair.exitStatus, 0) << pair.errors;
    EXPECT_NE(pair.output.find("H0 Elo -10, H1 Elo -5, alpha 0.05, beta 0.05, for A\n"), std::string::npos)
        << pair.output;
    // Only the first value can be attached with "="; the second is still the next word. Equal
    // output shows that both spellings, and either place for the operand, mean the same.
    EXPECT_EQ(runProcess(QEV_TOOL_BINARY, {"score", "g.pgn", "--sprt=-10", "-5"}, "", directory.path()).output,
              pair.output);
    // The rates surround the operand and --sprt, with --alpha given before the option it depends
    // on, so the check that they go together cannot rely on their order.
    const auto rates = runProcess(QEV_TOOL_BINARY, {"score", "--alpha=0.1", "g.pgn", "--sprt", "-10", "-5", "--beta",
                                                    "0.2"}, "", directory.path());
    EXPECT_NE(rates.output.find("H0 Elo -10, H1 Elo -5, alpha 0.1, beta 0.2, for A\n"), std::string::npos)
        << rates.output;
    // Without --sprt the score has no SPRT line at all, which shows that the lines matched above
    // come from the option.
    EXPECT_EQ(runProcess(QEV_TOOL_BINARY, {"score", "g.pgn"}, "", directory.path()).output.find("SPRT"),
              std::string::npos);

    const auto separate = runProcess(
        QEV_TOOL_BINARY, {"test", "2", "--commands", "--seed", "7", "--moves", "5", "--move-time", "30"}, "",
        directory.path());
    ASSERT_EQ(separate.exitStatus, 0) << separate.errors;
    // The printed commands pass the move time on under the name --time, with each word in single
    // quotes.
    EXPECT_NE(separate.output.find("'--time' '30' '--moves' '5'"), std::string::npos) << separate.output;
    // "2" follows --commands, which takes no value, so it must be read as the number of games. The
    // output can be compared whole because the same seed gives the same commands.
    const auto joined = runProcess(
        QEV_TOOL_BINARY, {"test", "--seed=7", "--moves=5", "--move-time=30", "--commands", "2"}, "", directory.path());
    EXPECT_EQ(joined.output, separate.output);
    // Equal outputs alone would also result if the seed were ignored; a different seed has to
    // change the commands.
    const auto otherSeed = runProcess(QEV_TOOL_BINARY, {"test", "2", "--commands", "--seed=8", "--moves=5",
                                                        "--move-time=30"}, "", directory.path());
    EXPECT_NE(otherSeed.output, separate.output);
}

}  // namespace
}  // namespace qev
