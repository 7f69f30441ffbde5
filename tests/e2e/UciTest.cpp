#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "board/Board.h"
#include "board/Move.h"
#include "support/Boards.h"
#include "support/Dialogue.h"
#include "support/Process.h"
#include "support/Texts.h"

namespace qev {
namespace {

using testing::runProcess;
using testing::TempDirectory;

const std::string StartBoard = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
const std::string StartFen = StartBoard + " w KQkq - 0 1";
// The console's banner and prompt, the empty line that ends the prompt's line, and the
// answer to the "uci" that the console read.
const std::string Handshake = "id name QEV\nid author the QEV developers\nuciok\n";
const std::string Opening = testing::Banner + "qev> \n" + Handshake;
// White mates with Ra8 and only so.
const std::string MateInOne = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
const std::string PromotionFen = "8/P7/8/8/8/8/8/k6K w - - 0 1";
// An info line with its variation in UCI's notation.
const std::string InfoLine = R"(info depth \d+ seldepth \d+ score (cp|mate) -?\d+ nodes \d+ time \d+ nps \d+( pv( [a-h][1-8][a-h][1-8][qrbn]?)+)?\n)";

struct Session {
    std::string output;  // after the opening
    int exitStatus;
};

// Runs "uci" and then the given lines, all sent at once.
Session uci(const std::string& lines) {
    const auto result = runProcess(QEV_BINARY, {}, "uci\n" + lines);
    Session session{result.output, result.exitStatus};
    if (session.output.starts_with(Opening)) session.output.erase(0, Opening.size());
    else ADD_FAILURE() << "no opening in: " << result.output;
    return session;
}

// The move text names a legal move after the given moves from the FEN (UCI notation).
bool legalAfter(const std::string& fen, const std::string& moves, const std::string& reply) {
    auto board = testing::boardFromFen(fen);
    testing::play(*board, moves);
    std::string text = reply;
    if (text.size() == 5) text[4] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[4])));
    const Move move = parseMove(*board, text);
    return !move.isEmpty() && moveToText(move) == text;
}

std::string moves(int plies) {
    std::string text;
    for (const auto& move : testing::knightShuffle(plies)) text += " " + move;
    return text;
}

struct ExchangeCase {
    const char* name;
    std::string input;
    std::string output;
};

TEST(Uci, AnswersThatNeedNoSearch) {
    const ExchangeCase cases[] = {
        {"handshake again and isready", "uci\nisready\n", Handshake + "readyok\n"},
        {"accepted and ignored", "debug on\nsetoption name Hash value 64\nregister later\nponderhit\nstop\nucinewgame\n\n \t\n",
         ""},
        {"unknown command", "xyzzy 1 2\nisready\n", "info string unknown command 'xyzzy' ignored\nreadyok\n"},
        {"quit", "isready\nquit\nisready\n", "readyok\n"},
        {"line ends LF and CR LF; the last may lack its own", "isready\r\nisready\nisready", "readyok\nreadyok\nreadyok\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Session session = uci(c.input);
        EXPECT_EQ(session.exitStatus, 0);
        EXPECT_EQ(session.output, c.output);
    }
}

TEST(Uci, SearchSendsInfoLinesThenALegalBestMove) {
    const Session session = uci("position startpos moves e2e4 e7e5\ngo depth 3\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(session.output, match,
                                 std::regex("((" + InfoLine + ")+)bestmove ([a-h][1-8][a-h][1-8])\n")))
        << session.output;
    const std::string best = match[6];
    EXPECT_TRUE(legalAfter(StartFen, "e2e4 e7e5", best)) << best;
    const std::vector<std::string> info = testing::lines(match[1]);
    EXPECT_TRUE(info.back().starts_with("info depth 3 ")) << info.back();
    // The variation starts with the move played, and nodes count the whole search.
    EXPECT_NE(info.back().find(" pv " + best), std::string::npos) << info.back();
    EXPECT_LT(std::stoll(info.front().substr(info.front().find("nodes ") + 6)),
              std::stoll(info.back().substr(info.back().find("nodes ") + 6)));
}

struct LimitCase {
    std::string go;
    std::string lastDepth;  // 2: the time ran out with the first iteration, and the second call is abandoned
};

TEST(Uci, TimeComesFromTheSideToMove) {
    const LimitCase cases[] = {
        {"go wtime 100000000 btime 0 depth 4", "4"},
        {"go wtime 0 btime 100000000 depth 4", "2"},
        // The increment counts, but never beyond half the clock.
        {"go wtime 0 winc 100000 depth 4", "2"},
        {"go movetime 0 wtime 100000000 depth 4", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.go);
        const std::vector<std::string> output = testing::lines(uci("position startpos\n" + c.go + "\n").output);
        ASSERT_GE(output.size(), 2u);
        EXPECT_TRUE(output[output.size() - 2].starts_with("info depth " + c.lastDepth + " ")) << output[output.size() - 2];
        EXPECT_TRUE(output.back().starts_with("bestmove ")) << output.back();
    }
}

struct MateCase {
    std::string position;
    std::string score;
    std::string best;  // empty when more than one move mates as fast
};

TEST(Uci, MateScoresCountMovesFromTheSideToMove) {
    const MateCase cases[] = {
        {"fen " + MateInOne, "mate 1", "a1a8"},
        {"startpos moves f2f3 e7e5 g2g4", "mate 1", "d8h4"},
        // Qa1+ Kb8 Qh8, or Qe4+ Kb8 Qb7.
        {"fen k7/8/1K6/8/8/8/8/1Q6 w - - 0 1", "mate 2", ""},
        // Kc8 Ra8.
        {"fen 1k6/8/2K5/R7/8/8/8/8 b - - 0 1", "mate -1", "b8c8"},
        // Kb8 Ra5 (or Ra4) Kc8 Ra8.
        {"fen 8/k7/2K5/8/8/8/8/R7 b - - 0 1", "mate -2", "a7b8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        const Session session = uci("position " + c.position + "\ngo depth 3\n");
        const std::vector<std::string> output = testing::lines(session.output);
        ASSERT_GE(output.size(), 2u);
        EXPECT_NE(output[output.size() - 2].find(" score " + c.score + " "), std::string::npos) << session.output;
        if (!c.best.empty()) {
            EXPECT_EQ(output.back(), "bestmove " + c.best);
        }
    }
}

TEST(Uci, SideWithoutALegalMoveGetsTheNullMove) {
    EXPECT_EQ(uci("position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\ngo depth 3\n").output,
              "info depth 0 score cp 0\nbestmove 0000\n");
    EXPECT_EQ(uci("position fen R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1\ngo wtime 1000 btime 1000\n").output,
              "info depth 0 score mate 0\nbestmove 0000\n");
}

struct RejectedCase {
    std::string command;
    std::string info;
};

TEST(Uci, RejectedPositionLeavesTheOneBefore) {
    const std::string stays = "; the position stays";
    const RejectedCase cases[] = {
        {"position fen 8/8/8/8/8/8/8/8 w - - 0 1", "bad FEN '8/8/8/8/8/8/8/8 w - - 0 1': White must have exactly one king"},
        {"position fen " + StartBoard + " x - -", "bad FEN '" + StartBoard + " x - -': side to move must be w or b"},
        {"position fen", "bad FEN '': expected 4 to 6 fields"},
        {"position startpos moves e2e4 e7e5 e1e3",
         "move 3 'e1e3' is not legal in rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6"},
        // The a1 rook was taken on its corner: the FEN no longer offers that castle.
        {"position startpos moves b2b3 g7g6 c1b2 f8g7 g1f3 g7b2 e2e3 b2a1 zz",
         "move 9 'zz' is not legal in rnbqk1nr/pppppp1p/6p1/8/8/1P2PN2/P1PP1PPP/bN1QKB1R w Kkq -"},
        {"position startpos moves e2e4q", "move 1 'e2e4q' is not legal in " + StartBoard + " w KQkq -"},
        {"position fen " + PromotionFen + " moves a7a8", "move 1 'a7a8' is not legal in 8/P7/8/8/8/8/8/k6K w - -"},
        {"position startpos e2e4", "position expects moves after the position, not 'e2e4'"},
        {"position middle", "position needs startpos or fen, not 'middle'"},
        {"position startpos moves" + moves(641),
         "move 641 'g1f3' does not fit: a game holds at most 640 plies"},
    };
    std::string input = "position fen " + MateInOne + "\n";
    for (const auto& c : cases) input += c.command + "\ngo depth 1\n";
    const std::vector<std::string> output = testing::lines(uci(input).output);
    ASSERT_EQ(output.size(), 3 * std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].command.substr(0, 60));
        EXPECT_EQ(output[3 * i], "info string " + cases[i].info + stays);
        EXPECT_TRUE(output[3 * i + 1].starts_with("info depth 1 ")) << output[3 * i + 1];
        EXPECT_EQ(output[3 * i + 2], "bestmove a1a8");
    }

    // A whole game fits, and a FEN starts a history of its own.
    const std::string full = uci("position startpos moves" + moves(640) + "\ngo depth 1\nposition fen " + StartFen +
                                 " moves" + moves(640) + "\ngo depth 1\n")
                                 .output;
    std::smatch match;
    ASSERT_TRUE(std::regex_match(full, match,
                                 std::regex(InfoLine + "bestmove (\\S+)\n" + InfoLine + "bestmove (\\S+)\n")))
        << full;
    EXPECT_TRUE(legalAfter(StartFen, "", match[4])) << match[4];
    EXPECT_TRUE(legalAfter(StartFen, "", match[8])) << match[8];
}

TEST(Uci, PromotionLettersAreLowerCaseBothWays) {
    const Session out = uci("position fen " + PromotionFen + "\ngo depth 2\n");
    EXPECT_TRUE(out.output.ends_with("bestmove a7a8q\n")) << out.output;
    EXPECT_NE(out.output.find(" pv a7a8q"), std::string::npos) << out.output;

    // Only a knight goes from a8 to b6.
    const Session in = uci("position fen " + PromotionFen + " moves a7a8n a1b1 a8b6\ngo depth 1\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(in.output, match, std::regex(InfoLine + "bestmove (\\S+)\n"))) << in.output;
    auto board = testing::boardFromFen(PromotionFen);
    testing::play(*board, "a7a8N a1b1 a8b6");
    EXPECT_TRUE(legalAfter(board->toFen(), "", match[4])) << match[4];
}

// The engine driven live: each answer must come before the next line is sent.
class UciDialogue : public ::testing::Test {
protected:
    void SetUp() override {
        gui.send("uci");
        ASSERT_EQ(gui.awaitLine("uciok"), Opening);
    }

    TempDirectory directory;
    testing::Dialogue gui{QEV_BINARY, directory.path()};
};

TEST_F(UciDialogue, InfiniteSearchAnswersIsreadyAndStopsPromptly) {
    gui.send("position startpos moves e2e4");
    gui.send("go infinite");
    ASSERT_NE(gui.awaitLine("info depth 3 "), "");
    gui.send("isready");
    const std::string beforeReady = gui.awaitLine("readyok");
    ASSERT_NE(beforeReady, "");
    EXPECT_EQ(beforeReady.find("bestmove"), std::string::npos) << beforeReady;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    const auto stopped = std::chrono::steady_clock::now();
    gui.send("stop");
    const std::string best = gui.awaitLine("bestmove");
    const auto delay = std::chrono::steady_clock::now() - stopped;
    EXPECT_LT(delay, std::chrono::milliseconds(500));
    ASSERT_NE(best, "");
    const std::vector<std::string> lines = testing::lines(best);
    EXPECT_TRUE(legalAfter(StartFen, "e2e4", lines.back().substr(9))) << best;
}

TEST_F(UciDialogue, InfiniteSearchThatEndsEarlyWaitsForStop) {
    gui.send("position fen " + MateInOne);
    gui.send("go infinite");
    EXPECT_NE(gui.awaitLine("info depth 1 seldepth 1 score mate 1 "), "");
    EXPECT_EQ(gui.awaitLine("bestmove", 300), "");
    gui.send("isready");
    EXPECT_EQ(gui.awaitLine("readyok"), "readyok\n");
    // Both in one write: the stop is answered before the quit is carried out.
    gui.send("stop\nquit");
    EXPECT_EQ(gui.awaitLine("bestmove"), "bestmove a1a8\n");
    EXPECT_EQ(gui.finish(), 0);
}

TEST_F(UciDialogue, LinesDuringASearchAreCarriedOutAfterItInOrder) {
    gui.send("go infinite");
    ASSERT_NE(gui.awaitLine("info depth 2 "), "");
    // The stop ends this search; the lines before it wait, isready included, as it follows them.
    gui.send("position fen " + MateInOne);
    gui.send("isready");
    gui.send("go depth 1");
    gui.send("stop");
    const std::string first = gui.awaitLine("bestmove");
    EXPECT_EQ(first.find("readyok"), std::string::npos) << first;
    EXPECT_TRUE(legalAfter(StartFen, "", testing::lines(first).back().substr(9))) << first;
    EXPECT_EQ(gui.awaitLine("readyok"), "readyok\n");
    const std::string second = gui.awaitLine("bestmove");
    EXPECT_TRUE(second.ends_with("\nbestmove a1a8\n")) << second;
}

TEST_F(UciDialogue, QuitDuringASearchEndsTheProgram) {
    gui.send("go depth 40");
    ASSERT_NE(gui.awaitLine("info depth 3 "), "");
    gui.send("quit");
    EXPECT_EQ(gui.finish(), 0);
}

}  // namespace
}  // namespace qev
