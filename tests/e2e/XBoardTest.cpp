#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "board/Board.h"
#include "board/Move.h"
#include "support/Dialogue.h"
#include "support/Process.h"
#include "support/Texts.h"

namespace qev {
namespace {

using testing::readFile;
using testing::runProcess;
using testing::TempDirectory;
using namespace std::string_literals;

// The console's banner and prompt, then the empty line that opens the mode.
const std::string Opening = testing::Banner + "qev> \n";

const std::string Features =
    "feature colors=1\n"
    "feature myname=\"QEV 0.8 Rev 4 KX by Tolvaris\"\n"
    "feature time=1\n"
    "feature pause=0\n"
    "feature sigint=0\n"
    "feature sigterm=0\n"
    "feature reuse=0\n"
    "feature draw=1\n"
    "feature random=0\n"
    "feature variants=\"normal\"\n"
    "feature setboard=1\n"
    "feature ping=1\n"
    "feature ics=0\n"
    "feature name=1\n"
    "feature analyze=1\n"
    "feature nps=0\n"
    "feature memory=1\n"
    "feature smp=1\n"
    "feature option=\"Limit strength -check 0\"\n"
    "feature option=\"Elo -spin 1400 1400 2200\"\n"
    "feature done=1\n";

// Fool's mate up to Black's mating move, which is the only mate there.
const std::string FoolsMate = "force\nf2f3\ne7e5\ng2g4\n";
const std::string FoolsMateLog = "force\nXBoard move f2f3\nXBoard move e7e5\nXBoard move g2g4\n";

struct Session {
    std::string output;  // after the opening
    std::optional<std::string> log;
    int exitStatus;
};

// Runs "xboard" and then the given lines in a fresh directory, where the log is written.
Session xboard(const std::string& lines, bool blockLog = false, const std::vector<std::string>& arguments = {}) {
    TempDirectory directory;
    const std::string logPath = directory.file("xboard.txt");
    if (blockLog) std::filesystem::create_directory(logPath);
    const auto result = runProcess(QEV_BINARY, arguments, "xboard\n" + lines, directory.path());
    Session session{result.output, std::nullopt, result.exitStatus};
    if (session.output.compare(0, Opening.size(), Opening) == 0) session.output.erase(0, Opening.size());
    else ADD_FAILURE() << "no opening in: " << result.output;
    if (std::filesystem::is_regular_file(logPath)) session.log = readFile(logPath);
    return session;
}

// Runs "xboard" and then each step's lines as a GUI sends them, the next step only once the
// engine has answered the one before: a ping ends each step, and its pong comes after any move
// the step made the engine play. Then "quit". The helper's own pongs are left out of the output.
Session xboardSteps(const std::vector<std::string>& steps) {
    TempDirectory directory;
    testing::Dialogue gui(QEV_BINARY, directory.path());
    gui.send("xboard");
    std::string output;
    for (std::size_t step = 0; step < steps.size(); ++step) {
        const std::string number = std::to_string(9000 + step);
        gui.send(steps[step] + "\nping " + number);
        const std::string answer = gui.awaitLine("pong " + number);
        if (answer.empty()) {
            ADD_FAILURE() << "no answer to step " << step << ": " << steps[step];
            break;
        }
        output += answer.substr(0, answer.rfind("pong "));
    }
    gui.send("quit");
    Session session{output, std::nullopt, gui.finish()};
    if (session.output.compare(0, Opening.size(), Opening) == 0) session.output.erase(0, Opening.size());
    else ADD_FAILURE() << "no opening in: " << output;
    const std::string logPath = directory.file("xboard.txt");
    if (std::filesystem::is_regular_file(logPath)) session.log = readFile(logPath);
    return session;
}

struct ExchangeCase {
    const char* name;
    std::string input;
    std::string output;
    std::string log;
};

// Each case through pipes: its whole output and log, and a clean exit.
template <std::size_t N>
void expectExchanges(const ExchangeCase (&cases)[N]) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Session session = xboard(c.input);
        EXPECT_EQ(session.exitStatus, 0);
        EXPECT_EQ(session.output, c.output);
        EXPECT_EQ(session.log, c.log);
    }
}

// Exchanges whose answers do not depend on a search.
TEST(XBoard, CommandsAnswersAndLog) {
    const std::string longWord(5000, 'x');
    const ExchangeCase cases[] = {
        {"handshake", "protover 2\nxboard\nquit\n", Features + "feature done=0\n", "xboard\nquit\n"},
        {"ping", "ping 7\nping\nping x\nping 99999999999\nping -3\n", "pong 7\npong -3\n", ""},
        {"variant", "variant normal\nvariant suicide\nvariant\n", "unknown variant\n", ""},
        {"name", "name Fairy-Max 5.0\nname\n", "opponent's name is Fairy-Max\n", ""},
        {"ignored, a draw offer too",
         "accepted done\nlevel 40 5 0\nhard\neasy\ncomputer\n?\nrandom\ndraw\npost\nnopost\nresult 1-0 {x}\n", "", ""},
        {"unknown and illegal", "edit\ne2e5\nE2E4\n  e7e5  \n",
         "Error (unknown command): edit\nError (unknown command): e2e5\nError (unknown command): E2E4\n"
         "Error (unknown command): e7e5\n",
         "Error (unknown command): edit\n\nError (unknown command): e2e5\n\nError (unknown command): E2E4\n\n"
         "Error (unknown command): e7e5\n\n"},
        {"long line", longWord + " tail\n", "Error (unknown command): " + longWord + "\n",
         "Error (unknown command): " + longWord + "\n\n"},
        {"blank lines", "\n   \n\t\r\n", "", ""},
        {"a NUL is a byte of its line", "x\0\nping 1\n\0\nping 2\n"s,
         "Error (unknown command): x\0\npong 1\nError (unknown command): \0\npong 2\n"s,
         "Error (unknown command): x\0\n\nError (unknown command): \0\n\n"s},
        {"line ends LF, CR LF and a lone CR", "ping 1\rping 2\r\nping 3\n\r\nping 4\n", "pong 1\npong 2\npong 3\npong 4\n",
         ""},
        {"limits", "st 2\nsd 3\ntime 500\notim 500\nsd -2\nst -4\ntime -1\ntime 99999999999999999\nst 99999999999\n",
         "", "st 2000\nsd 3\ntime 205\notim 500\nsd -2\nst 0\ntime 0\ntime 2147483647\nst 2147483647\n"},
        {"st with a fraction of a second", "st 0.5\nst 1.25\nst 2.\nst .5\nst 1.x\nst -0.5\n", "",
         "st 500\nst 1250\nst 2000\nst 2000\nst 2000\nst 0\n"},
        {"memory and cores", "memory 64\nmemory 0\nmemory 100000\ncores 1\ncores x\n",
         "tellusererror The table takes 1 to 16384 MiB: it has 1 MiB\n"
         "tellusererror The table takes 1 to 16384 MiB: it has 16384 MiB\n",
         "memory 64\nmemory 1\nmemory 16384\ncores 1\ncores 1\n"},
        {"feature replies are taken in silence", "accepted ping\nrejected random\n", "", ""},
        {"bad limit numbers keep the limits", "st\nsd x\ntime 5x\notim\nst 2\nsd\notim 300\notim +\n", "",
         "st 180000\nsd 5\ntime 180000\notim 0\nst 2000\nsd 12\notim 300\notim 300\n"},
        {"nothing to take back", "undo\nremove\nforce\ne2e4\nremove\ne7e5\nundo\nundo\nundo\ne2e4\n", "",
         "undo\nremove\nforce\nXBoard move e2e4\nremove\nXBoard move e7e5\nundo\nundo\nundo\nXBoard move e2e4\n"},
        {"white and black set the side to move", "force\nblack\ne7e5\nwhite\nd2d4\nd7d5 and words after it\n", "",
         "force\nblack\nXBoard move e7e5\nwhite\nXBoard move d2d4\nXBoard move d7d5\n"},
        // A king is never captured: neither searched for nor taken from the GUI.
        {"a side that could take the king neither searches nor takes it",
         "force\ne2e4\nf7f6\nd1h5\nwhite\nh5e8\ngo\nnew\nforce\nf2f3\ne7e5\ng2g4\nd8h4\nblack\nh4e1\n",
         "Error (unknown command): h5e8\nError (illegal position): go\nError (unknown command): h4e1\n",
         "force\nXBoard move e2e4\nXBoard move f7f6\nXBoard move d1h5\nwhite\n"
         "Error (unknown command): h5e8\n\ngo\nError (illegal position): go\nnew\nforce\nXBoard move f2f3\n"
         "XBoard move e7e5\nXBoard move g2g4\nXBoard move d8h4\nblack\nError (unknown command): h4e1\n\n"},
        {"a turn passed over loses the en passant capture", "force\nd2d4\na7a6\nd4d5\na6a5\ne2e4\nwhite\nd5e6\n",
         "Error (unknown command): d5e6\n",
         "force\nXBoard move d2d4\nXBoard move a7a6\nXBoard move d4d5\nXBoard move a6a5\nXBoard move e2e4\nwhite\n"
         "Error (unknown command): d5e6\n\n"},
        // xboard writes the piece in lower case; a letter that names no piece is a queen.
        {"promotion letters", "force\nh2h4\ng7g5\nh4g5\nh7h6\ng5h6\nf8g7\nh6h7\na7a6\nh7g8n\nundo\nh7g8N\nundo\n"
         "h7g8r\nundo\nh7g8b\nundo\nh7g8q\nundo\nh7g8x\n", "",
         "force\nXBoard move h2h4\nXBoard move g7g5\nXBoard move h4g5\nXBoard move h7h6\nXBoard move g5h6\n"
         "XBoard move f8g7\nXBoard move h6h7\nXBoard move a7a6\nXBoard move h7g8N\nundo\nXBoard move h7g8N\nundo\n"
         "XBoard move h7g8R\nundo\nXBoard move h7g8B\nundo\nXBoard move h7g8Q\nundo\nXBoard move h7g8Q\n"},
    };
    expectExchanges(cases);
}

// xboard sends its own memory and cores (1 unless its user says otherwise) to every engine;
// what the program's arguments chose stands.
TEST(XBoard, MemoryAndCoresLeaveWhatTheArgumentsChose) {
    const Session session = xboard("memory 64\ncores 1\n", false, {"--threads", "2", "--hash", "4"});
    EXPECT_EQ(session.exitStatus, 0);
    EXPECT_EQ(session.log, "memory 4\ncores 2\n");
}

TEST(XBoard, QuitIsLoggedAndEndOfInputIsNot) {
    const Session quit = xboard("ping 1\nquit\nping 2\n");
    EXPECT_EQ(quit.exitStatus, 0);
    EXPECT_EQ(quit.output, "pong 1\n");
    EXPECT_EQ(quit.log, "quit\n");

    // The last line may lack its newline.
    const Session end = xboard("new\nping 3");
    EXPECT_EQ(end.exitStatus, 0);
    EXPECT_EQ(end.output, "pong 3\n");
    EXPECT_EQ(end.log, "new\n");
}

TEST(XBoard, WorksWithoutLog) {
    const Session session = xboard("force\ne2e4\nping 4\nquit\n", true);
    EXPECT_EQ(session.exitStatus, 0);
    EXPECT_EQ(session.output, "pong 4\n");
    EXPECT_FALSE(session.log);
}

TEST(XBoard, FullGameRefusesFurtherMovesAndTheEngineWaits) {
    std::string input = "force\n";
    std::string log = "force\n";
    for (const auto& move : testing::knightShuffle(640)) {
        input += move + "\n";
        log += "XBoard move " + move + "\n";
    }
    const Session session = xboard(input + "g1f3\nsd 1\ngo\nping 5\nquit\n");
    EXPECT_EQ(session.output, "Error (unknown command): g1f3\npong 5\n");
    EXPECT_EQ(session.log, log + "Error (unknown command): g1f3\n\nsd 1\ngo\nquit\n");
}

// A searched move is legal in the position after the given moves.
void expectLegalAfter(const std::vector<std::string>& moves, const std::string& reply) {
    Board board;
    for (const auto& text : moves) board.makeMove(parseMove(board, text));
    const Move move = parseMove(board, reply);
    EXPECT_FALSE(move.isEmpty()) << reply;
    EXPECT_EQ(moveToText(move), reply);
}

TEST(XBoard, GuiMoveIsAnsweredByEngineMoveAfterThinkingLines) {
    const Session session = xboardSteps({"new\nsd 2\ne2e4"});
    std::smatch match;
    // Thinking lines as they come (depth, score, centiseconds, nodes, variation), then the move.
    const std::regex expected(
        R"(((\d+ -?\d+ \d+ \d+( [a-h][1-8][a-h][1-8][NBRQ]?)*\n)+)move ([a-h][1-8][a-h][1-8][NBRQ]?)\n)");
    ASSERT_TRUE(std::regex_match(session.output, match, expected)) << session.output;
    const std::string reply = match[4];
    expectLegalAfter({"e2e4"}, reply);
    EXPECT_EQ(session.log, "new\nsd 2\nXBoard move e2e4\nengine move " + reply + "\nquit\n");
}

TEST(XBoard, ClockSetsTheLimitAndTheEngineAnswers) {
    const Session session = xboardSteps({"protover 2\nnew\nnopost\ntime 500\notim 500\ne2e4"});
    std::smatch match;
    ASSERT_TRUE(std::regex_match(session.output, match, std::regex(Features + "move ([a-h][1-8][a-h][1-8])\n")))
        << session.output;
    const std::string reply = match[1];
    expectLegalAfter({"e2e4"}, reply);
    EXPECT_EQ(session.log, "new\ntime 205\notim 500\nXBoard move e2e4\nengine move " + reply + "\nquit\n");
}

TEST(XBoard, ExtremeClocksGiveTheMostOrTheLeastTime) {
    for (const auto& arguments : {std::vector<std::string>{}, {"--search", "strong"}}) {
        SCOPED_TRACE(arguments.empty() ? "designed" : "strong");
        // The largest clock a GUI can send: the search goes on until it is told to move.
        TempDirectory directory;
        testing::Dialogue gui(QEV_BINARY, directory.path(), arguments);
        gui.send("xboard\nprotover 2\nnew\nlevel 1 0 0\ntime 922337203685477580\notim 1\ne2e4");
        const std::string thinking = gui.awaitLine("4 ");
        ASSERT_NE(thinking, "");
        EXPECT_EQ(thinking.find("move "), std::string::npos) << thinking;
        gui.send("?");
        EXPECT_NE(gui.awaitLine("move "), "");
        gui.send("quit");
        EXPECT_EQ(gui.finish(), 0);
        // The smallest ones: the least time, and still a move.
        for (const std::string clock : {"0", "1", "-1", "-922337203685477580"}) {
            SCOPED_TRACE(clock);
            const Session session = xboard("new\nnopost\nlevel 40 0 -5\ntime " + clock + "\ne2e4\nping 1\n", false, arguments);
            EXPECT_TRUE(std::regex_match(session.output, std::regex("move [a-h][1-8][a-h][1-8]\npong 1\n"))) << session.output;
        }
    }
}

TEST(XBoard, EngineMatesAndThenFindsItselfMated) {
    // After the GUI's result the engine stays quiet until "go" hands it the mated side.
    // The mating move is played and claimed at once; "go" then hands the engine the mated side.
    const Session session = xboardSteps({FoolsMate + "nopost\nsd 2\nhint", "go", "result 0-1 {Black mates}\ngo\nping 1"});
    EXPECT_EQ(session.output, "Hint: d8h4\nmove d8h4\n0-1 {Black mates}\n0-1 {Black mates}\npong 1\n");
    EXPECT_EQ(session.log, FoolsMateLog + "sd 2\nHint d8h4\ngo\nengine move d8h4\n0-1 {Black mates}\n\ngo\n"
                                          "0-1 {Black mates}\n\nquit\n");

    // Scholar's mate for White.
    const Session white = xboard("force\ne2e4\ne7e5\nd1h5\nb8c6\nf1c4\ng8f6\nnopost\nsd 2\ngo\nping 2\n");
    EXPECT_EQ(white.output, "move h5f7\n1-0 {White mates}\npong 2\n");
}

// The strength options: a limited engine still mates; a value it cannot take is an error and
// changes nothing; the features name the values --elo chose.
TEST(XBoard, StrengthOptionsLimitTheEngine) {
    const Session session = xboard(FoolsMate + "option Elo=1400\noption Limit strength=1\noption Elo=x\noption Depth=3\n"
                                   "nopost\ngo\nping 1\n");
    EXPECT_EQ(session.output, "Error (bad option): Elo=x\nError (bad option): Depth=3\nmove d8h4\n0-1 {Black mates}\npong 1\n");
    EXPECT_EQ(session.log, FoolsMateLog + "option Elo=1400\noption Limit strength=1\ngo\nengine move d8h4\n0-1 {Black mates}\n\n");
    const Session chosen = xboard("protover 2\nquit\n", false, {"--elo", "1600"});
    EXPECT_NE(chosen.output.find("feature option=\"Limit strength -check 1\"\nfeature option=\"Elo -spin 1600 1400 2200\"\n"),
              std::string::npos)
        << chosen.output;
}

TEST(XBoard, MateSeenByTheQuiescenceSearchIsPlayedNotClaimed) {
    // Rd8+ scores 10000 in the first iteration, but Black answers Re8: the move is sent and
    // played, and no result is claimed.
    const std::vector<std::string> plies = {
        "e2e4", "g8f6", "e4e5", "f6d5", "c2c4", "d5b4", "d2d4", "d7d5", "c4d5", "b4d5", "g1f3", "b8c6", "b1c3", "d5c3",
        "b2c3", "e7e6", "f1b5", "c8d7", "a1b1", "f8e7", "e1g1", "e8g8", "d1c2", "a7a6", "b5d3", "d8b8", "d3h7", "g8h8",
        "h7e4", "f7f5", "e4d3", "h8g8", "d4d5", "e6d5", "c2b3", "c6d8", "b3d5", "d7e6", "d5a5", "d8c6", "a5a4", "f8d8",
        "f1d1", "e7c5", "c1g5", "d8d7", "d3c4", "d7d1", "b1d1", "b8e8", "a4b3", "e6c4", "b3c4", "e8f7", "e5e6", "f7f8",
        "e6e7", "f8f7", "c4c5", "f7a2", "c5f5", "a6a5", "f3e5", "c6e7", "g5e7", "a5a4", "f5f3", "a8e8", "f3h5", "e8e7"};
    std::string input = "protover 2\nnew\nforce\n";
    for (const auto& ply : plies) input += ply + "\n";
    const Session session = xboard(input + "time 156\ngo\nping 1\n");
    std::smatch match;
    const std::regex expected(Features + R"(((\d+ -?\d+ \d+ \d+( [a-h][1-8][a-h][1-8][NBRQ]?)*\n)+)move ([a-h][1-8][a-h][1-8])\npong 1\n)");
    ASSERT_TRUE(std::regex_match(session.output, match, expected)) << session.output;
    const std::string move = match[4];
    expectLegalAfter(plies, move);
    // Every thinking line starts with the move the engine plays (or plays when it ends).
    const std::string lastLine = match[2];
    EXPECT_EQ(lastLine.substr(lastLine.find_first_of("abcdefgh"), 4), move);
    ASSERT_TRUE(session.log);
    EXPECT_TRUE(session.log->ends_with("engine move " + move + "\n")) << *session.log;
}

TEST(XBoard, RepetitionIsClaimedOnlyWhileItStandsOnTheBoard) {
    std::string input = "force\n";
    std::string log = "force\n";
    for (const auto& move : testing::knightShuffle(8)) {
        input += move + "\n";
        log += "XBoard move " + move + "\n";
    }
    const std::string draw = "1/2-1/2 {Draw by repetition}\n";
    {
        // The start stands for the third time: the claim takes the place of a move, and the
        // board keeps White to move, as the GUI's own g1f3 shows.
        const Session session = xboardSteps({input + "nopost\nsd 2\ngo", "g1f3"});
        EXPECT_EQ(session.output, draw + draw);
        EXPECT_EQ(session.log, log + "sd 2\ngo\n" + draw + "\n" + draw + "\nXBoard move g1f3\nquit\n");
    }
    {
        // After the GUI's e2e4 the repetition is gone: Black plays on.
        const Session session = xboardSteps({input + "e2e4\nnopost\nsd 2\ngo"});
        std::smatch match;
        ASSERT_TRUE(std::regex_match(session.output, match, std::regex("move ([a-h][1-8][a-h][1-8])\n"))) << session.output;
        expectLegalAfter({"e2e4"}, match[1]);
    }
    {
        // Black's only move, Kh8, makes the third repetition: it is sent and played, then claimed.
        const Session session = xboardSteps({"force\nsetboard 5B1k/5K2/8/8/8/8/R7/8 w - - 0 1\na2a1\nh8h7\na1a2\n"
                                             "h7h8\na2a1\nh8h7\na1a2\nnopost\nsd 2\ngo"});
        EXPECT_EQ(session.output, "move h7h8\n" + draw);
        ASSERT_TRUE(session.log);
        EXPECT_TRUE(session.log->ends_with("go\nengine move h7h8\n" + draw + "\nquit\n")) << *session.log;
    }
}

TEST(XBoard, ColourPairsPassThroughAPositionInCheck) {
    // From an opening line xboard sends black, then white, then go: the engine plays White in check.
    const Session session =
        xboardSteps({"force\ne2e4\ne7e5\ng1f3\nb8c6\nd2d4\ne5d4\nf1c4\nf8b4\nblack\nwhite\nnopost\nsd 2\ngo"});
    std::smatch match;
    ASSERT_TRUE(std::regex_match(session.output, match, std::regex("move ([a-h][1-8][a-h][1-8])\n"))) << session.output;
    expectLegalAfter({"e2e4", "e7e5", "g1f3", "b8c6", "d2d4", "e5d4", "f1c4", "f8b4"}, match[1]);
}

TEST(XBoard, AResigningMoveIsPlayedOnTheBoard) {
    // White sees its mate coming: its move is sent and played, then it resigns; the GUI's answer
    // is Black's move on the engine's board too (and the result stands, so it comes again).
    const Session session =
        xboardSteps({"force\nsetboard 7b/4k2P/5q1P/8/4n3/8/6K1/8 w - - 6 65\nnopost\nsd 4\ngo", "force\nf6f3"});
    std::smatch match;
    ASSERT_TRUE(std::regex_match(session.output, match, std::regex("move ([a-h][1-8][a-h][1-8])\n(0-1 \\{White resigns\\}\n){2}")))
        << session.output;
    ASSERT_TRUE(session.log);
    EXPECT_TRUE(session.log->ends_with("engine move " + std::string(match[1]) + "\n0-1 {White resigns}\n\nforce\n"
                                       "0-1 {White resigns}\n\nXBoard move f6f3\nquit\n"))
        << *session.log;
}

TEST(XBoard, HintLeavesThePositionAlone) {
    // The queen hangs to the bishop.
    const Session session = xboardSteps({"force\ne2e4\nd7d5\nd1g4\nnopost\nsd 2\nhint", "c8g4"});
    EXPECT_EQ(session.output, "Hint: c8g4\n");
    EXPECT_EQ(session.log, "force\nXBoard move e2e4\nXBoard move d7d5\nXBoard move d1g4\nsd 2\nHint c8g4\n"
                           "XBoard move c8g4\nquit\n");
}

TEST(XBoard, MatedEngineSendsOnlyTheResultAndStops) {
    const Session session = xboardSteps({FoolsMate + "d8h4\nnopost\nsd 2\ngo\nping 1"});
    EXPECT_EQ(session.output, "0-1 {Black mates}\npong 1\n");
    EXPECT_EQ(session.log, FoolsMateLog + "XBoard move d8h4\nsd 2\ngo\n0-1 {Black mates}\n\nquit\n");
}

TEST(XBoard, AMoveTakenBackTakesItsResultWithIt) {
    std::string shuffle = "force\n";
    for (const auto& move : testing::knightShuffle(8)) shuffle += move + "\n";
    struct Ending {
        const char* name;
        std::string game;    // ends with "go", which ends the game
        std::string result;  // what the engine answers, as a pattern
        std::string replay;  // "force", then the plies "remove" takes back, played again
    };
    const Ending endings[] = {
        {"engine mates", "force\nsetboard k7/8/1K6/8/8/8/8/7R b - - 0 1\na8b8\nnopost\nsd 2\ngo",
         "move h1h8\n1-0 \\{White mates\\}\n", "force\na8b8\nh1h7"},
        {"engine is mated", FoolsMate + "d8h4\nnopost\nsd 2\ngo", "0-1 \\{Black mates\\}\n", "force\ng2g4\nd8g5"},
        {"engine resigns", "force\nsetboard 7b/4k2P/8/5q2/4n3/8/6K1/8 b - - 5 64\nf5f6\nnopost\nsd 4\ngo",
         "move g2[a-h][1-8]\n0-1 \\{White resigns\\}\n", "force\nf5f6\ng2h2"},
        {"engine claims a repetition", shuffle + "nopost\nsd 2\ngo", "1/2-1/2 \\{Draw by repetition\\}\n",
         "force\nf3g1\nf6g8"},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        // After each take-back the GUI's moves announce nothing: the game goes on.
        const std::string lastPly = ending.replay.substr(ending.replay.rfind('\n') + 1);
        const Session undo = xboardSteps({ending.game, "force\nundo\n" + lastPly});
        EXPECT_TRUE(std::regex_match(undo.output, std::regex(ending.result))) << undo.output;
        const Session remove = xboardSteps({ending.game, "remove\n" + ending.replay});
        EXPECT_TRUE(std::regex_match(remove.output, std::regex(ending.result))) << remove.output;
        // "new" starts afresh as well: the engine answers e2e4 as Black.
        const Session fresh = xboardSteps({ending.game, "new\nnopost\nsd 1\ne2e4"});
        EXPECT_TRUE(std::regex_match(fresh.output, std::regex(ending.result + "move [a-h][1-8][a-h][1-8]\n")))
            << fresh.output;
    }
}

TEST(XBoard, StalemateIsRecognisedAtAnyDepth) {
    // Sam Loyd's ten-move stalemate: Black, to move, has no move and is not in check.
    const std::string moves =
        "e2e3\na7a5\nd1h5\na8a6\nh5a5\nh7h5\nh2h4\na6h6\na5c7\nf7f6\nc7d7\ne8f7\nd7b7\nd8d3\nb7b8\nd3h7\n"
        "b8c8\nf7g6\nc8e6\n";
    std::string moveLog;
    for (std::size_t start = 0, end; (end = moves.find('\n', start)) != std::string::npos; start = end + 1) {
        moveLog += "XBoard move " + moves.substr(start, end - start) + "\n";
    }
    // Also when the clock leaves no time: the search ends on its deadline, and the result stands.
    for (const std::string limit : {"sd 1", "time 0"}) {
        SCOPED_TRACE(limit);
        const Session session = xboardSteps({"force\n" + moves + "nopost\n" + limit + "\ngo", "e1e2"});
        EXPECT_EQ(session.output, "1/2-1/2 {Stalemate}\nError (unknown command): e1e2\n");
        EXPECT_EQ(session.log, "force\n" + moveLog + limit + "\ngo\n1/2-1/2 {Stalemate}\n\n"
                               "Error (unknown command): e1e2\n\nquit\n");
    }
}

// A back-rank mate in one for White; Black to move has only pawn and king moves.
const std::string BackRank = "6k1/5ppp/8/8/8/8/5PPP/3R2K1";
// White may take f5 en passant.
const std::string EnPassantFen = "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6";

TEST(XBoard, SetboardStartsAGameOfItsOwn) {
    const ExchangeCase cases[] = {
        // As after "new" the engine waits; "go" hands it the side to move of the FEN.
        {"go after force and setboard", "force\nsetboard " + BackRank + " w - - 0 1\nnopost\nsd 2\ngo\nping 1\n",
         "move d1d8\n1-0 {White mates}\npong 1\n",
         "force\nsetboard " + BackRank + " w - -\nsd 2\ngo\nengine move d1d8\n1-0 {White mates}\n\n"},
        // Black to move: the engine plays White and answers the GUI's move.
        {"the GUI moves first", "new\nsetboard " + BackRank + " b - -\nnopost\nsd 2\ng8h8\nping 2\n",
         "move d1d8\n1-0 {White mates}\npong 2\n",
         "new\nsetboard " + BackRank + " b - -\nsd 2\nXBoard move g8h8\nengine move d1d8\n1-0 {White mates}\n\n"},
        // The moves before the FEN are no longer the game's: nothing to take back.
        {"a history of its own", "force\ne2e4\nsetboard " + BackRank + " w - -\nundo\nd1d8\n", "",
         "force\nXBoard move e2e4\nsetboard " + BackRank + " w - -\nundo\nXBoard move d1d8\n"},
        // A refused FEN leaves the game as it was, its history included.
        {"refused FENs", "force\ne2e4\nsetboard 8/8/8 w - -\nsetboard\nsetboard " + BackRank + " x - -\nundo\ne2e4\n",
         "tellusererror Illegal position\ntellusererror Illegal position\ntellusererror Illegal position\n",
         "force\nXBoard move e2e4\ntellusererror Illegal position\ntellusererror Illegal position\n"
         "tellusererror Illegal position\nundo\nXBoard move e2e4\n"},
        // xboard's "black", "white", "go" to the engine that moves first keeps the FEN's en passant
        // capture; a move between the two takes it away.
        {"en passant handed back", "force\nsetboard " + EnPassantFen + "\nblack\nwhite\nblack\nwhite\ne5f6\n", "",
         "force\nsetboard " + EnPassantFen + "\nblack\nwhite\nblack\nwhite\nXBoard move e5f6\n"},
        {"en passant passed over", "force\nsetboard " + EnPassantFen + "\nblack\nb8c6\nblack\nwhite\ne5f6\n",
         "Error (unknown command): e5f6\n",
         "force\nsetboard " + EnPassantFen + "\nblack\nXBoard move b8c6\nblack\nwhite\n"
         "Error (unknown command): e5f6\n\n"},
        {"edit stays unknown", "edit\n", "Error (unknown command): edit\n", "Error (unknown command): edit\n\n"},
    };
    expectExchanges(cases);
    // The result of the game before is gone: the engine plays on in the new one.
    const Session after = xboardSteps({FoolsMate + "nopost\nsd 2\ngo", "setboard " + BackRank + " b - -\ng8h8"});
    EXPECT_EQ(after.output, "move d8h4\n0-1 {Black mates}\nmove d1d8\n1-0 {White mates}\n");
    EXPECT_EQ(after.log, FoolsMateLog + "sd 2\ngo\nengine move d8h4\n0-1 {Black mates}\n\nsetboard " + BackRank +
                             " b - -\nXBoard move g8h8\nengine move d1d8\n1-0 {White mates}\n\nquit\n");
}

// Commands that take the turn away end the search at once: nothing is played or sent, and the
// command is carried out. The engine plays Black after 1.e4 with all the time it wants.
TEST(XBoard, CommandsDuringTheSearchEndItWithoutAMove) {
    const std::string start = "new\nnopost\nst 100000\ne2e4\n";
    const ExchangeCase cases[] = {
        {"force", start + "force\nd7d5\nping 1\n", "pong 1\n",
         "new\nst 100000000\nXBoard move e2e4\nforce\nXBoard move d7d5\n"},
        {"undo", start + "undo\nping 1\n", "pong 1\n", "new\nst 100000000\nXBoard move e2e4\nundo\n"},
        // Two plies back, so Black's e7e5 is legal again.
        {"remove", "new\nnopost\nst 100000\nforce\ne2e4\ne7e5\ng1f3\ngo\nremove\nforce\ne7e5\nping 1\n", "pong 1\n",
         "new\nst 100000000\nforce\nXBoard move e2e4\nXBoard move e7e5\nXBoard move g1f3\ngo\nremove\nforce\n"
         "XBoard move e7e5\n"},
        {"new", start + "new\nping 1\n", "pong 1\n", "new\nst 100000000\nXBoard move e2e4\nnew\n"},
        {"result", start + "result 1-0 {White wins}\nd7d5\nping 1\n", "pong 1\n",
         "new\nst 100000000\nXBoard move e2e4\nXBoard move d7d5\n"},
        {"setboard", start + "setboard " + BackRank + " w - - 0 1\nping 1\n", "pong 1\n",
         "new\nst 100000000\nXBoard move e2e4\nsetboard " + BackRank + " w - -\n"},
        {"quit", start + "quit\nping 1\n", "", "new\nst 100000000\nXBoard move e2e4\nquit\n"},
    };
    expectExchanges(cases);
}

TEST(XBoard, MoveNowPlaysTheBestMoveAndAPingWaitsForIt) {
    // A search of 100000 seconds that only "?" ends; the ping sent before it is answered after
    // the move, and the lines behind "?" wait for the move too.
    const Session session = xboard("new\nnopost\nst 100000\ne2e4\nping 3\n?\nforce\nd2d4\nping 4\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(session.output, match, std::regex("move ([a-h][1-8][a-h][1-8])\npong 3\npong 4\n")))
        << session.output;
    expectLegalAfter({"e2e4"}, match[1]);
    EXPECT_EQ(session.log, "new\nst 100000000\nXBoard move e2e4\nengine move " + std::string(match[1]) +
                               "\nforce\nXBoard move d2d4\n");
}

// Analysis shows thinking lines of the position as it changes, answers "." with a status line,
// plays no move, and ends on "exit".
TEST(XBoard, AnalysisFollowsThePositionUntilExit) {
    const Session session = xboard("nopost\nanalyze\ne2e4\n.\nundo\nsetboard " + BackRank +
                                   " w - - 0 1\nexit\nping 1\ngo\nping 2\n");
    const std::vector<std::string> output = testing::lines(session.output);
    const std::regex thinking(R"(\d+ -?\d+ \d+ \d+( [a-h][1-8][a-h][1-8][NBRQ]?)*)");
    const std::regex status(R"(stat01: \d+ \d+ \d+ \d+ \d+( [a-h][1-8][a-h][1-8][NBRQ]?)?)");
    ASSERT_GE(output.size(), 5u) << session.output;
    int statusLines = 0;
    for (std::size_t i = 0; i + 4 < output.size(); ++i) {
        statusLines += std::regex_match(output[i], status);
        EXPECT_TRUE(std::regex_match(output[i], thinking) || std::regex_match(output[i], status)) << output[i];
    }
    EXPECT_EQ(statusLines, 1) << session.output;
    // The analysis of the mate ended by itself on its mate score.
    EXPECT_TRUE(std::regex_match(output[output.size() - 5], std::regex(R"(\d+ (9999|10000) \d+ \d+ d1d8)"))) << session.output;
    // After "exit" the engine plays again only when told to.
    const std::vector<std::string> end(output.end() - 4, output.end());
    EXPECT_EQ(end, (std::vector<std::string>{"pong 1", "move d1d8", "1-0 {White mates}", "pong 2"}));
    ASSERT_TRUE(session.log);
    EXPECT_TRUE(session.log->starts_with("analyze\nXBoard move e2e4\nundo\nsetboard " + BackRank + " w - -\nexit\ngo\n"))
        << *session.log;
}

TEST(XBoard, AnalysisEndsWithTheInput) {
    const Session session = xboard("nopost\nanalyze\n");
    EXPECT_EQ(session.exitStatus, 0);
    EXPECT_EQ(session.log, "analyze\n");
}

TEST(XBoard, AnalysisRefusesAPositionWhereTheKingCanBeTaken) {
    const Session session = xboard("force\ne2e4\nf7f6\nd1h5\nwhite\nanalyze\nexit\nping 1\n");
    EXPECT_EQ(session.output, "Error (illegal position): analyze\npong 1\n");
}

TEST(XBoard, AnswersAndLogReachTheGuiBeforeItsNextLine) {
    TempDirectory directory;
    testing::Dialogue gui(QEV_BINARY, directory.path());
    gui.send("xboard");
    gui.send("protover 2");
    EXPECT_EQ(gui.awaitLine("feature done=1"), Opening + Features);
    // GUIs interrupt their engines; this one must live on.
    gui.interrupt();
    gui.send("new");
    gui.send("sd 1");
    gui.send("ping 9");
    EXPECT_EQ(gui.awaitLine("pong"), "pong 9\n");
    EXPECT_EQ(readFile(directory.file("xboard.txt")), "new\nsd 1\n");
    gui.send("e2e4");
    EXPECT_NE(gui.awaitLine("move "), "");
    gui.send("quit");
    EXPECT_EQ(gui.finish(), 0);
    const std::string log = readFile(directory.file("xboard.txt"));
    EXPECT_TRUE(log.starts_with("new\nsd 1\nXBoard move e2e4\nengine move ")) << log;
    EXPECT_TRUE(log.ends_with("\nquit\n")) << log;
}

}  // namespace
}  // namespace qev
