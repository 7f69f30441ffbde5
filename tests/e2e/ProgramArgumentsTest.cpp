// qev's arguments and the tool's --threads: --help, the commands, and the multi-thread searches
// through the real binaries. Their node counts depend on the threads' timing, so only the moves are compared.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "eval/EvaluationParameters.h"
#include "eval/Network.h"
#include "eval/WeightsFile.h"
#include "frontend/Engine.h"
#include "frontend/ProgramArguments.h"
#include "search/Search.h"
#include "support/Networks.h"
#include "support/Process.h"
#include "support/Texts.h"

namespace qev {
namespace {

using testing::Banner;
using testing::lines;
using testing::runProcess;

const std::string Usage =
    "usage: qev [--threads N] [--hash MIB] [--weights FILE] [--net FILE|none] [--search designed|strong]\n"
    "           [--elo N] [uci | xboard | bench [DEPTH]]\n"
    "       qev --help\n";
// What the console prints before a protocol mode's first line: its banner and prompt.
const std::string ConsoleOpening = Banner + "qev> ";

// The score of the first thinking line qev prints, given these arguments and this XBoard input.
int firstScore(const std::vector<std::string>& args, const std::string& input, const std::string& directory) {
    const auto result = runProcess(QEV_BINARY, args, input, directory);
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    std::smatch match;
    EXPECT_TRUE(std::regex_search(result.output, match, std::regex("\n1 (-?\\d+) "))) << result.output;
    return match.size() > 1 ? std::stoi(match[1]) : 0;
}

TEST(ProgramArguments, UnknownOrBadArgumentPrintsTheUsageAndExitsTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown argument \"--bogus\""},
        {{"console"}, "unknown argument \"console\""},
        {{"-x"}, "unknown argument \"-x\""},
        {{"uci", "xboard"}, "one command only, not \"uci\" and \"xboard\""},
        {{"bench", "--threads", "2", "bench"}, "one command only, not \"bench\" and \"bench\""},
        {{"bench", "0"}, "bench takes a depth from 1 to 64, not \"0\""},
        {{"bench", "65"}, "bench takes a depth from 1 to 64, not \"65\""},
        {{"bench", "5x"}, "bench takes a depth from 1 to 64, not \"5x\""},
        {{"bench", "3", "4"}, "unknown argument \"4\""},
        {{"--threads", "--help"}, "--threads takes a count of 1 or more, not \"--help\""},
        {{"--threads"}, "--threads needs a number"},
        {{"--threads", "0"}, "--threads takes a count of 1 or more, not \"0\""},
        {{"--threads", "-2"}, "--threads takes a count of 1 or more, not \"-2\""},
        {{"--threads", "2x"}, "--threads takes a count of 1 or more, not \"2x\""},
        {{"--hash", "0"}, "--hash takes MiB from 1 to 16384, not \"0\""},
        {{"--hash", "16385"}, "--hash takes MiB from 1 to 16384, not \"16385\""},
        {{"--threads", "2", "--hash"}, "--hash needs a number"},
        {{"--threads", "2", "4"}, "unknown argument \"4\""},
        {{"--weights"}, "--weights needs a file"},
        {{"uci", "--net"}, "--net needs a file or none"},
        {{"xboard", "--search"}, "--search needs designed or strong"},
        {{"--search", "fast"}, "--search takes designed or strong, not \"fast\""},
        {{"--search", "Strong"}, "--search takes designed or strong, not \"Strong\""},
        {{"--search", "bench"}, "--search takes designed or strong, not \"bench\""},
        {{"--elo"}, "--elo needs a number"},
        {{"--elo", "1399"}, "--elo takes an Elo from 1400 to 2200, not \"1399\""},
        {{"--elo", "2201"}, "--elo takes an Elo from 1400 to 2200, not \"2201\""},
    };
    for (const Case& c : cases) {
        const auto result = runProcess(QEV_BINARY, c.args, "quit\n");
        EXPECT_EQ(result.exitStatus, 2) << c.reason;
        EXPECT_EQ(result.output, "") << c.reason;
        EXPECT_EQ(result.errors, "qev: " + c.reason + "\n" + Usage);
    }
}

// A weights file plays from the first search on; one that is refused ends the program at once.
TEST(ProgramArguments, WeightsFromAFile) {
    testing::TempDirectory directory;
    EvaluationParameters weights;
    weights.setTunableWeight(0, -60);  // doubled pawns weigh six times their default
    std::string error;
    ASSERT_TRUE(writeWeightsFile(directory.file("weights.txt"), weights, error)) << error;
    {
        std::FILE* bad = std::fopen(directory.file("bad.txt").c_str(), "w");
        ASSERT_NE(bad, nullptr);
        std::fputs("noSuchWeight 3\n", bad);
        std::fclose(bad);
    }
    // Doubled pawns for White: the static score differs by the weight's change.
    const std::string position = "xboard\nsetboard 4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1\npost\nsd 1\ngo\nquit\n";
    const auto scoreOf = [&](const std::vector<std::string>& args) { return firstScore(args, position, directory.path()); };
    EXPECT_EQ(scoreOf({"--weights", "weights.txt"}), scoreOf({}) - 50);

    for (const char* file : {"missing.txt", "bad.txt"}) {
        SCOPED_TRACE(file);
        const auto result = runProcess(QEV_BINARY, {"--weights", file}, "quit\n", directory.path());
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.output, "");
        EXPECT_NE(result.errors.find(file), std::string::npos) << result.errors;
    }
}

// A network file plays in the strong search from the first search on and the designed search never
// reads it; none is the hand-made evaluation; a file that is refused ends the program at once.
TEST(ProgramArguments, NetworkFromAFile) {
    testing::TempDirectory directory;
    testing::writeNetwork(directory.file("constant.nnue"), testing::constantNetworkWeights(77));
    testing::writeFile(directory.file("garbage.nnue"), std::string("QEVNNUE\0abc", 11));
    const int otherSize = NetworkHidden < MaxNetworkHidden ? NetworkHidden + 32 : NetworkHidden - 32;
    testing::writeNetwork(directory.file("other.nnue"), randomNetworkWeights(otherSize, 1, 3));
    const char* const fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    const std::string position = "xboard\nsetboard " + std::string(fen) + "\npost\nsd 1\ngo\nquit\n";
    const auto scoreOf = [&](const std::vector<std::string>& args) { return firstScore(args, position, directory.path()); };
    const auto handMade = [fen] {
        Engine engine;
        std::string error;
        EXPECT_TRUE(engine.loadNetwork(NoNetworkWord, error)) << error;
        engine.setSearchProfile(SearchProfile::Strong);
        EXPECT_TRUE(engine.board->setFromFen(fen, error)) << error;
        return static_cast<int>(engine.think(INT_MAX, 1).orderMark);
    };
    // Every position is worth 77 to its side to move and no move of the root checks, so every move
    // of the root is worth -77 at depth 1.
    EXPECT_EQ(scoreOf({"--net", "constant.nnue", "--search", "strong"}), -77);
    EXPECT_EQ(scoreOf({"--search", "strong", "--net", "none"}), handMade());
    EXPECT_EQ(scoreOf({"--net", "constant.nnue"}), scoreOf({}));

    struct Refused {
        const char* file;
        std::string reason;
    };
    const Refused refused[] = {
        {"missing.nnue", "No such file or directory"},
        {"garbage.nnue", "11 bytes, too few for the header (cut short?)"},
        {"other.nnue", "a first layer of " + std::to_string(otherSize) + " neurons a side, where this build takes " +
                           std::to_string(NetworkHidden) + " (CMake's QEV_NETWORK_HIDDEN chooses it)"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.file);
        const auto result = runProcess(QEV_BINARY, {"--net", r.file, "uci"}, "uci\nquit\n", directory.path());
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, "qev: network file " + std::string(r.file) + ": " + r.reason + "\n");
    }
}

TEST(ProgramArguments, ConsoleAndXBoardPlayOnSeveralThreads) {
    auto result = runProcess(QEV_BINARY, {"--threads", "3", "--hash", "1"}, "quit\n");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, Banner + "qev> Program quit\n");
    EXPECT_EQ(result.errors, "");

    // More threads than the machine has are clamped, with a note.
    result = runProcess(QEV_BINARY, {"--threads", "100000"}, "quit\n");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(std::regex_match(result.errors,
                                 std::regex("qev: --threads 100000 is more than the \\d+ hardware threads; using \\d+\n")))
        << result.errors;

    result = runProcess(QEV_BINARY, {"--hash", "2", "--threads", "3"}, "sd 4\ngo\nquit\n");
    EXPECT_EQ(result.exitStatus, 0);
    auto output = lines(result.output);
    ASSERT_GE(output.size(), 2u);
    EXPECT_TRUE(std::regex_match(output[output.size() - 2], std::regex("Computer's move: [a-h][1-8][a-h][1-8] depth: 4/\\d+")))
        << output[output.size() - 2];

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--threads", "2"}, std::vector<std::string>{"--search", "strong", "--threads", "2"}}) {
        SCOPED_TRACE(args[0]);
        testing::TempDirectory directory;
        result = runProcess(QEV_BINARY, args, "xboard\nprotover 2\nsd 3\ngo\n", directory.path());
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_TRUE(std::regex_search(result.output, std::regex("\nmove [a-h][1-8][a-h][1-8]\n"))) << result.output;
    }
}

// The usage, then a line for each command and option; nothing is run, whatever follows.
TEST(ProgramArguments, HelpPrintsTheUsageAndEachCommandAndOption) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, std::vector<std::string>{"-h"},
                                                 std::vector<std::string>{"--threads", "2", "uci", "--help", "x"}}) {
        SCOPED_TRACE(args[0]);
        const auto result = runProcess(QEV_BINARY, args, "quit\n");
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.errors, "");
        ASSERT_TRUE(result.output.starts_with(Usage)) << result.output;
        for (const char* entry : {"uci ", "xboard ", "bench [DEPTH] ", "--threads N ", "--hash MIB ", "--weights FILE ",
                                  "--net FILE|none ", "--search designed|strong\n", "--elo N ", "-h, --help "}) {
            EXPECT_NE(result.output.find("\n  " + std::string(entry)), std::string::npos) << entry;
        }
    }
}

// qev bench is qev-tool bench: the same lines, node for node, for either profile; only the time
// and speed differ.
TEST(ProgramArguments, BenchIsTheToolsBench) {
    const auto withoutTime = [](const std::string& output) {
        return std::regex_replace(output, std::regex(" \\d+ ms \\d+ nps\n$"), "\n");
    };
    for (const char* profile : {"designed", "strong"}) {
        SCOPED_TRACE(profile);
        const auto engine = runProcess(QEV_BINARY, {"--search", profile, "bench", "4"}, "");
        const auto tool = runProcess(QEV_TOOL_BINARY, {"bench", "4", "--search", profile}, "");
        EXPECT_EQ(engine.exitStatus, 0);
        EXPECT_EQ(engine.errors, "");
        EXPECT_EQ(tool.exitStatus, 0);
        ASSERT_EQ(lines(engine.output).size(), 10u) << engine.output;
        EXPECT_TRUE(std::regex_search(engine.output, std::regex("\n\\d+ nodes \\d+ ms \\d+ nps\n$"))) << engine.output;
        EXPECT_EQ(withoutTime(engine.output), withoutTime(tool.output));
    }
}

// --search reaches the engine whatever stands beside it; the designed search is the default.
TEST(ProgramArguments, SearchProfileReachesTheEngine) {
    struct Case {
        std::vector<const char*> args;
        SearchProfile profile;
    };
    const Case cases[] = {
        {{}, SearchProfile::Designed},
        {{"--search", "strong"}, SearchProfile::Strong},
        {{"--threads", "2", "--search", "strong", "--hash", "1", "xboard"}, SearchProfile::Strong},
        {{"uci", "--search", "designed"}, SearchProfile::Designed},
        {{"--search", "designed", "--search", "strong", "bench", "3"}, SearchProfile::Strong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size());
        std::string error, note;
        const auto arguments = parseProgramArguments(static_cast<int>(c.args.size()), c.args.data(), error);
        ASSERT_TRUE(arguments) << error;
        Engine engine;
        ASSERT_TRUE(applyProgramArguments(*arguments, engine, error, note)) << error;
        EXPECT_EQ(engine.search->profile(), c.profile);
    }
}

// qev uci and qev xboard answer the GUI's first lines as the console does once it has read
// the GUI's first word, without the console's banner and prompt; the options reach the mode.
TEST(ProgramArguments, ProtocolFromTheStartAnswersAsTheConsoleDoes) {
    struct Case {
        std::vector<std::string> options;
        std::string command;
        std::string input;
        std::string opening;  // what it prints for the empty line that ends the console's prompt line
        std::string answered;  // the sign that the GUI was answered
    };
    const Case cases[] = {
        // The console prints the handshake for the "uci" it read; here the GUI's own "uci" gets it, once.
        {{}, "uci", "uci\nisready\nquit\n", "", "\nuciok\nreadyok\n"},
        {{"--threads", "2", "--hash", "2"}, "uci", "uci\nisready\nquit\n", "", "\nuciok\nreadyok\n"},
        // The mode reads the GUI's "xboard" line itself, as a repeated one after the console.
        {{}, "xboard", "xboard\nprotover 2\nping 7\nquit\n", "\nfeature done=0\n", "\nfeature done=1\npong 7\n"},
        {{"--threads", "2"}, "xboard", "xboard\nprotover 2\nping 7\nquit\n", "\nfeature done=0\n",
         "\nfeature done=1\npong 7\n"},
        {{"--search", "strong", "--threads", "2"}, "xboard", "xboard\nprotover 2\nping 7\nquit\n", "\nfeature done=0\n",
         "\nfeature done=1\npong 7\n"},
        {{"--search", "strong"}, "uci", "uci\nisready\nquit\n", "", "\nuciok\nreadyok\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + " " + std::to_string(c.options.size()));
        testing::TempDirectory directory;
        std::vector<std::string> args = c.options;
        args.push_back(c.command);
        const auto direct = runProcess(QEV_BINARY, args, c.input, directory.path());
        const auto console = runProcess(QEV_BINARY, c.options, c.input, directory.path());
        EXPECT_EQ(direct.exitStatus, 0);
        EXPECT_EQ(direct.errors, "");
        ASSERT_TRUE(console.output.starts_with(ConsoleOpening + "\n")) << console.output;
        EXPECT_EQ(direct.output, c.opening + console.output.substr(ConsoleOpening.size() + 1));
        EXPECT_NE(direct.output.find(c.answered), std::string::npos) << direct.output;
    }

    // The handshake announces what the arguments set as the defaults, so that a GUI that sends
    // every default keeps them.
    const auto strong = runProcess(QEV_BINARY, {"--search", "strong", "--hash", "4", "uci"}, "uci\nquit\n");
    for (const char* line : {"option name Search type combo default strong var designed var strong\n",
                             "option name Hash type spin default 4 min 1 max 16384\n"}) {
        EXPECT_NE(strong.output.find(line), std::string::npos) << strong.output;
    }

    // A refused weights file ends each command before it begins.
    for (const char* command : {"uci", "xboard", "bench"}) {
        SCOPED_TRACE(command);
        testing::TempDirectory directory;
        const auto result = runProcess(QEV_BINARY, {"--weights", "missing.txt", command}, "quit\n", directory.path());
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.output, "");
        EXPECT_NE(result.errors.find("missing.txt"), std::string::npos) << result.errors;
    }
}

TEST(ProgramArguments, ToolSearchesOnSeveralThreads) {
    // A mate in one is found whichever thread's table entry the main thread meets first.
    auto result = runProcess(QEV_TOOL_BINARY, {"search", "6", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "--threads", "3"}, "");
    EXPECT_EQ(result.exitStatus, 0);
    auto output = lines(result.output);
    ASSERT_FALSE(output.empty());
    EXPECT_TRUE(std::regex_match(output.back(), std::regex("bestmove a1a8 score (9999|10000)"))) << output.back();

    result = runProcess(QEV_TOOL_BINARY, {"bench", "3", "--threads", "2"}, "");
    EXPECT_EQ(result.exitStatus, 0);
    output = lines(result.output);
    ASSERT_EQ(output.size(), 10u);
    EXPECT_TRUE(std::regex_match(output.back(), std::regex("\\d+ nodes \\d+ ms \\d+ nps"))) << output.back();

    for (const std::vector<std::string>& args : {std::vector<std::string>{"bench", "--threads", "0"},
                                                 std::vector<std::string>{"search", "3", "--threads"},
                                                 std::vector<std::string>{"search", "--threads", "2"}}) {
        result = runProcess(QEV_TOOL_BINARY, args, "");
        EXPECT_EQ(result.exitStatus, 2) << args[0];
        EXPECT_EQ(result.output, "");
    }
}

}  // namespace
}  // namespace qev
