#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "board/Board.h"
#include "board/Move.h"
#include "eval/EvaluationParameters.h"
#include "eval/WeightsFile.h"
#include "frontend/Engine.h"
#include "search/Search.h"
#include "search/StrengthLevel.h"
#include "support/Boards.h"
#include "support/Dialogue.h"
#include "support/Networks.h"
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
const std::string Threads = std::to_string(hardwareThreads());
const std::string Handshake =
    "id name QEV\nid author the QEV developers\n"
    "option name Hash type spin default 32 min 1 max 16384\n"
    "option name Clear Hash type button\n"
    "option name Threads type spin default 1 min 1 max " + Threads + "\n"
    "option name MultiPV type spin default 1 min 1 max 256\n"
    "option name Ponder type check default false\n"
    "option name Move Overhead type spin default 30 min 0 max 5000\n"
    "option name Weights type string default <empty>\n"
    "option name EvalFile type string default <built-in>\n"
    "option name Search type combo default designed var designed var strong\n"
    "option name UCI_LimitStrength type check default false\n"
    "option name UCI_Elo type spin default 1400 min 1400 max 2200\n"
    "uciok\n";
const std::string Opening = testing::Banner + "qev> \n" + Handshake;
// White mates with Ra8 and only so.
const std::string MateInOne = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
const std::string PromotionFen = "8/P7/8/8/8/8/8/k6K w - - 0 1";
// An info line with its variation in UCI's notation; a failed aspiration call marks its score a bound.
const std::string InfoLine =
    R"(info depth \d+ seldepth \d+ score (cp|mate) -?\d+(?: lowerbound| upperbound)? nodes \d+ time \d+ nps \d+ hashfull \d+)"
    R"(( pv( [a-h][1-8][a-h][1-8][qrbn]?)+)?\n)";
// The answer, with the reply the engine expects when its line has one.
const std::string BestMove = R"(bestmove ([a-h][1-8][a-h][1-8][qrbn]?)( ponder ([a-h][1-8][a-h][1-8][qrbn]?))?\n)";

// The move of a bestmove line.
std::string bestOf(const std::string& output) {
    const std::string move = testing::lines(output).back().substr(9);
    return move.substr(0, move.find(' '));
}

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
                                 std::regex("((" + InfoLine + ")+)" + BestMove)))
        << session.output;
    const std::string best = match[6];
    EXPECT_TRUE(legalAfter(StartFen, "e2e4 e7e5", best)) << best;
    // A depth-3 line has a reply to ponder on, legal after the move.
    EXPECT_TRUE(legalAfter(StartFen, "e2e4 e7e5 " + best, match[8])) << session.output;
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
        // The largest clocks give the most time, in both profiles; the smallest the least.
        {"go wtime 9223372036854775807 movestogo 1 depth 4", "4"},
        {"setoption name Search value strong\ngo wtime 9223372036854775807 movestogo 1 depth 4", "4"},
        {"setoption name Search value strong\ngo wtime 9223372036854775807 winc 9223372036854775807 depth 4", "4"},
        {"setoption name Search value strong\ngo movetime 9223372036854775807 depth 4", "4"},
        {"setoption name Search value strong\ngo wtime -9223372036854775808 winc -1 movestogo -1 depth 4", "2"},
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
        // Qa1+ Kb8 Qh8, or Qe4+ Kb8 Qb7. A mate the quiescence search or the table scores has no
        // distance, so whether it shows as 1 or 2 follows the tie-breaks, which the clock seeds.
        {"fen k7/8/1K6/8/8/8/8/1Q6 w - - 0 1", "mate [12]", ""},
        // Kc8 Ra8.
        {"fen 1k6/8/2K5/R7/8/8/8/8 b - - 0 1", "mate -1", "b8c8"},
        // Kb8 Ra5 (or Ra4) Kc8 Ra8.
        {"fen 8/k7/2K5/8/8/8/8/R7 b - - 0 1", "mate -[12]", "a7b8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        const Session session = uci("position " + c.position + "\ngo depth 3\n");
        const std::vector<std::string> output = testing::lines(session.output);
        ASSERT_GE(output.size(), 2u);
        EXPECT_TRUE(std::regex_search(output[output.size() - 2], std::regex(" score " + c.score + " "))) << session.output;
        if (!c.best.empty()) {
            EXPECT_EQ(bestOf(output.back()), c.best);
        }
    }
}

// The score of an info line as a number to compare: a mate lies beyond every centipawn
// score, and a nearer one further.
int scoreValue(const std::string& line) {
    std::smatch match;
    if (!std::regex_search(line, match, std::regex(" score (cp|mate) (-?\\d+)"))) {
        ADD_FAILURE() << "no score in: " << line;
        return 0;
    }
    const int value = std::stoi(match[2]);
    if (match[1] == "cp") return value;
    return value > 0 ? 100000 - value : -100000 - value;
}

struct BoundCase {
    std::string fen;
    std::string mark;  // of the failed depth-2 call
};

TEST(Uci, FailedAspirationCallMarksItsScoreAsTheBoundItIs) {
    const BoundCase cases[] = {
        // At depth 1 Black's promotion lies in the quiescence search, which tries captures only.
        {"k7/8/8/8/8/8/1p6/7K w - - 0 1", "upperbound"},
        // Depth 1 misses the mate in 3 that starts with the quiet Qg6.
        {"2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1", "lowerbound"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const Session session = uci("position fen " + c.fen + "\ngo depth 2\n");
        const std::vector<std::string> output = testing::lines(session.output);
        // Depth 1 on the full window, depth 2 failing, its re-search on the widened window, the answer.
        ASSERT_EQ(output.size(), 4u) << session.output;
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::regex_match(output[i] + "\n", std::regex(InfoLine))) << output[i];
        EXPECT_EQ(output[0].find("bound"), std::string::npos) << output[0];
        EXPECT_TRUE(output[1].starts_with("info depth 2 ")) << output[1];
        EXPECT_NE(output[1].find(" " + c.mark + " "), std::string::npos) << output[1];
        EXPECT_TRUE(output[2].starts_with("info depth 2 ")) << output[2];
        EXPECT_EQ(output[2].find("bound"), std::string::npos) << output[2];
        // The re-search's exact score lies on the side of the bound that the mark says.
        if (c.mark == "upperbound") EXPECT_LE(scoreValue(output[2]), scoreValue(output[1])) << session.output;
        else EXPECT_GE(scoreValue(output[2]), scoreValue(output[1])) << session.output;
    }
}

TEST(Uci, HashfullCountsTheTableOfTheSearch) {
    // A table of one MiB, of which a depth-6 search uses some permille.
    const std::string input = "setoption name Hash value 1\nposition startpos\ngo depth 6\n"
                              "setoption name Clear Hash\ngo depth 1\n";
    const Session session = uci(input);
    const std::vector<std::string> output = testing::lines(session.output);
    std::vector<int> permille;
    for (const std::string& line : output) {
        std::smatch match;
        if (std::regex_search(line, match, std::regex(" nps \\d+ hashfull (\\d+) pv "))) permille.push_back(std::stoi(match[1]));
    }
    ASSERT_EQ(permille.size() + 2, output.size()) << session.output;
    ASSERT_GE(permille.size(), 2u);
    const std::size_t deepest = permille.size() - 2;  // the last line of the first search
    // No slot is emptied while a search runs.
    for (std::size_t i = 1; i <= deepest; ++i) EXPECT_LE(permille[i - 1], permille[i]);
    EXPECT_GT(permille[deepest], 0);
    EXPECT_LE(permille[deepest], 1000);
    // The emptied table holds only the few entries of one depth.
    EXPECT_LT(permille.back(), permille[deepest]);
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
        {"position fen " + PromotionFen + " moves a7a8k", "move 1 'a7a8k' is not legal in 8/P7/8/8/8/8/8/k6K w - -"},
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
    EXPECT_EQ(bestOf(out.output), "a7a8q") << out.output;
    EXPECT_NE(out.output.find(" pv a7a8q"), std::string::npos) << out.output;

    // Only a knight goes from a8 to b6; a GUI's upper-case letter is read alike.
    auto board = testing::boardFromFen(PromotionFen);
    testing::play(*board, "a7a8N a1b1 a8b6");
    for (const char* promotion : {"a7a8n", "a7a8N"}) {
        SCOPED_TRACE(promotion);
        const Session in =
            uci("position fen " + PromotionFen + " moves " + promotion + " a1b1 a8b6\ngo depth 1\n");
        std::smatch match;
        ASSERT_TRUE(std::regex_match(in.output, match, std::regex(InfoLine + "bestmove (\\S+)\n"))) << in.output;
        EXPECT_TRUE(legalAfter(board->toFen(), "", match[4])) << match[4];
    }
}

TEST(Uci, OptionsAreTakenClampedOrRefused) {
    const ExchangeCase cases[] = {
        {"names without regard to case", "setoption name hash value 1\nsetoption name MULTIPV value 2\nsetoption name ponder value TRUE\n", ""},
        {"button", "setoption name Clear Hash\n", ""},
        {"out of range", "setoption name Hash value 0\nsetoption name Threads value 0\nsetoption name Threads value 99999\n",
         "info string option Hash 0 is out of range 1 to 16384; set to 1\n"
         "info string option Threads 0 is out of range 1 to " + Threads + "; set to 1\n"
         "info string option Threads 99999 is out of range 1 to " + Threads + "; set to " + Threads + "\n"},
        {"no number", "setoption name Move Overhead value soon\nsetoption name Hash\n",
         "info string option Move Overhead needs a whole number from 0 to 5000, not 'soon'; unchanged\n"
         "info string option Hash needs a whole number from 1 to 16384, not ''; unchanged\n"},
        {"digits beyond any range", "setoption name MultiPV value 99999999999999999999\n",
         "info string option MultiPV 99999999999999999999 is out of range 1 to 256; set to 256\n"},
        {"no check value", "setoption name Ponder value yes\n",
         "info string option Ponder needs true or false, not 'yes'; unchanged\n"},
        {"a combo's choices without regard to case", "setoption name Search value STRONG\nsetoption name search value designed\n", ""},
        {"no such choice", "setoption name Search value fast\nsetoption name Search\n",
         "info string option Search needs designed or strong, not 'fast'; unchanged\n"
         "info string option Search needs designed or strong, not ''; unchanged\n"},
        {"a weights file that is not there", "setoption name Weights value no such file.txt\n",
         "info string cannot read the weights file \"no such file.txt\": No such file or directory; the weights stay "
         "as they were\n"},
        {"unknown", "setoption name Contempt value 10\nsetoption Hash 2\n",
         "info string no option named 'Contempt'; ignored\ninfo string setoption needs 'name', not 'Hash'; ignored\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Session session = uci(c.input + "isready\n");
        EXPECT_EQ(session.output, c.output + "readyok\n");
    }

    // A table of another size, and one just emptied, serve the search alike.
    const std::vector<std::string> output = testing::lines(uci("setoption name Hash value 1\nposition fen " + MateInOne +
                                                               "\ngo depth 3\nsetoption name Clear Hash\ngo depth 3\n")
                                                               .output);
    ASSERT_EQ(output.size(), 4u);
    EXPECT_EQ(output[1], "bestmove a1a8");
    EXPECT_EQ(output[3], "bestmove a1a8");
}

// Either profile is taken without a word and the next search answers.
TEST(Uci, SearchOptionChoosesTheProfileOfTheNextSearch) {
    for (const char* value : {"strong", "designed"}) {
        SCOPED_TRACE(value);
        const std::string output =
            uci("setoption name Search value " + std::string(value) + "\nposition fen " + MateInOne + "\ngo depth 3\n").output;
        EXPECT_EQ(output.find("info string"), std::string::npos) << output;
        EXPECT_TRUE(output.ends_with("\nbestmove a1a8\n")) << output;
    }
}

// A limited engine plays its level: its search stays within the level's budget, and a mate is
// still played. The options' defaults follow --elo, and the profile chosen stays the default one.
TEST(Uci, LimitStrengthPlaysTheLevelOfUciElo) {
    const std::string limited = "setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 1400\n";
    const std::string output = uci(limited + "position startpos\ngo wtime 60000 btime 60000\n").output;
    EXPECT_EQ(output.find("info string"), std::string::npos) << output;
    const StrengthLevel level = strengthLevel(1400);
    const std::regex nodes(" nodes (\\d+) ");
    for (std::sregex_iterator match(output.begin(), output.end(), nodes), end; match != end; ++match)
        EXPECT_LE(std::stoll((*match)[1]), level.nodes * level.lines + 1) << output;
    EXPECT_TRUE(legalAfter(StartFen, "", bestOf(output))) << output;
    EXPECT_TRUE(uci(limited + "position fen " + MateInOne + "\ngo depth 3\n").output.ends_with("\nbestmove a1a8\n"));

    const auto fromArguments = runProcess(QEV_BINARY, {"--elo", "1600", "uci"}, "uci\nquit\n");
    EXPECT_NE(fromArguments.output.find("option name Search type combo default designed var designed var strong\n"
                                        "option name UCI_LimitStrength type check default true\n"
                                        "option name UCI_Elo type spin default 1600 min 1400 max 2200\n"),
              std::string::npos)
        << fromArguments.output;
}

// The lines of one depth and the bestmove, after MultiPV lines.
TEST(Uci, WeightsOptionPlaysTheFileAndEmptyBringsBackTheBuiltInOnes) {
    TempDirectory directory;
    EvaluationParameters weights;
    weights.setTunableWeight(0, -60);  // doubled pawns weigh six times their default
    std::string error;
    ASSERT_TRUE(writeWeightsFile(directory.file("tuned weights.txt"), weights, error)) << error;
    const std::string search = "position fen 4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1\ngo depth 1\n";
    const std::string input = search + "setoption name Weights value " + directory.file("tuned weights.txt") + "\n" +
                              search + "setoption name Weights value <empty>\n" + search;
    const std::vector<std::string> output = testing::lines(uci(input).output);
    std::vector<int> scores;
    for (const std::string& line : output) {
        std::smatch match;
        if (std::regex_search(line, match, std::regex("^info depth 1 .* score cp (-?\\d+) "))) scores.push_back(std::stoi(match[1]));
    }
    ASSERT_EQ(scores.size(), 3u) << uci(input).output;
    EXPECT_EQ(scores[1], scores[0] - 50);
    EXPECT_EQ(scores[2], scores[0]);
}

// The strong search plays a network file from the next search on; a file that is refused is named
// in an info string and the network in use stays; none is the hand-made evaluation, <built-in> the
// network compiled in (the hand-made one too in a build without).
TEST(Uci, EvalFileOptionPlaysTheNetworkAndKeepsItWhenAFileIsRefused) {
    TempDirectory directory;
    const std::string constant = directory.file("constant net.nnue");
    testing::writeNetwork(constant, testing::constantNetworkWeights(123));
    const std::string fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    const auto inProcess = [&fen](const char* network) {
        Engine engine;
        std::string error;
        EXPECT_TRUE(engine.loadNetwork(network, error)) << error;
        engine.setSearchProfile(SearchProfile::Strong);
        EXPECT_TRUE(engine.board->setFromFen(fen, error)) << error;
        return static_cast<int>(engine.think(INT_MAX, 1).orderMark);
    };
    const std::string search = "position fen " + fen + "\ngo depth 1\n";
    const std::string input = "setoption name Search value strong\nsetoption name EvalFile value " + constant + "\n" +
                              search + "setoption name EvalFile value /nonexistent\n" + search +
                              "setoption name EvalFile value none\n" + search +
                              "setoption name EvalFile value <built-in>\n" + search;
    const Session session = uci(input);
    std::vector<int> scores;
    for (const std::string& line : testing::lines(session.output)) {
        std::smatch match;
        if (std::regex_search(line, match, std::regex("^info depth 1 .* score cp (-?\\d+) "))) scores.push_back(std::stoi(match[1]));
    }
    // Every position is worth 123 to its side to move and no move of the root checks, so every
    // move of the root is worth -123 at depth 1.
    EXPECT_EQ(scores, (std::vector<int>{-123, -123, inProcess("none"), inProcess("<built-in>")})) << session.output;
    EXPECT_NE(session.output.find("\ninfo string network file /nonexistent: No such file or directory; the network "
                                  "stays " + constant + "\n"),
              std::string::npos)
        << session.output;
    // The handshake names the network the program's arguments chose.
    const auto result = runProcess(QEV_BINARY, {"--net", constant, "uci"}, "uci\nquit\n");
    EXPECT_NE(result.output.find("\noption name EvalFile type string default " + constant + "\n"), std::string::npos)
        << result.output;
}

TEST(Uci, MultiPVReportsTheBestLinesEachWithAMoveOfItsOwn) {
    const Session session = uci("setoption name MultiPV value 3\nposition startpos moves e2e4\ngo depth 4\n");
    const std::vector<std::string> output = testing::lines(session.output);
    ASSERT_EQ(output.size(), 13u) << session.output;
    const std::regex line(R"(info depth (\d+) seldepth \d+ multipv (\d) score cp -?\d+(?: lowerbound| upperbound)? nodes \d+ time \d+ nps \d+ hashfull \d+ pv ([a-h][1-8][a-h][1-8]).*)");
    for (int depth = 1; depth <= 4; ++depth) {
        std::vector<std::string> firsts;
        for (int rank = 1; rank <= 3; ++rank) {
            std::smatch match;
            const std::string& text = output[static_cast<std::size_t>(3 * (depth - 1) + rank - 1)];
            ASSERT_TRUE(std::regex_match(text, match, line)) << text;
            EXPECT_EQ(match[1], std::to_string(depth));
            EXPECT_EQ(match[2], std::to_string(rank));
            for (const auto& first : firsts) EXPECT_NE(match[3], first) << text;
            firsts.push_back(match[3]);
            if (depth == 4 && rank == 1) {
                EXPECT_EQ(bestOf(output.back()), match[3]);
            }
        }
    }

    // No more lines than moves: the king has two, g2 and h2.
    const std::vector<std::string> few =
        testing::lines(uci("setoption name MultiPV value 5\nposition fen 7k/8/8/8/8/8/8/r6K w - - 0 1\ngo depth 1\n").output);
    ASSERT_EQ(few.size(), 3u);
    EXPECT_NE(few[1].find(" multipv 2 "), std::string::npos) << few[1];
}

TEST(Uci, SearchMovesLimitTheRootToLegalOnes) {
    // Ra8 mates, but only the king moves are searched.
    const Session session = uci("position fen " + MateInOne + "\ngo depth 3 searchmoves g1f1 a1a9 h2h4 g1h1\n");
    const std::vector<std::string> output = testing::lines(session.output);
    ASSERT_GE(output.size(), 3u);
    EXPECT_EQ(output[0], "info string searchmoves 'a1a9' is not legal in 6k1/5ppp/8/8/8/8/8/R5K1 w - -; skipped");
    EXPECT_EQ(output[1], "info string searchmoves 'h2h4' is not legal in 6k1/5ppp/8/8/8/8/8/R5K1 w - -; skipped");
    for (std::size_t i = 2; i + 1 < output.size(); ++i) {
        EXPECT_TRUE(std::regex_match(output[i] + "\n", std::regex(InfoLine))) << output[i];
        EXPECT_TRUE(output[i].find(" pv g1f1") != std::string::npos || output[i].find(" pv g1h1") != std::string::npos)
            << output[i];
    }
    const std::string best = bestOf(output.back());
    EXPECT_TRUE(best == "g1f1" || best == "g1h1") << best;

    // Without a legal one among them, every move is searched.
    const std::vector<std::string> none = testing::lines(uci("position fen " + MateInOne + "\ngo depth 2 searchmoves a1a9\n").output);
    ASSERT_GE(none.size(), 3u);
    EXPECT_EQ(none[1], "info string searchmoves names no legal move; every move is searched");
    EXPECT_EQ(none.back(), "bestmove a1a8");
}

TEST(Uci, NodeAndMateLimitsEndTheSearch) {
    // Alone, a node limit is the only limit: without it the search would take three minutes.
    const std::vector<std::string> nodes = testing::lines(uci("position startpos moves e2e4\ngo nodes 20000\n").output);
    ASSERT_GE(nodes.size(), 2u);
    const std::string& last = nodes[nodes.size() - 2];
    const long long counted = std::stoll(last.substr(last.find(" nodes ") + 7));
    // Checked at every node of the main search, so it lands within a quiescence search of the limit.
    EXPECT_GE(counted, 20000);
    EXPECT_LT(counted, 20000 + 1024) << last;

    // A mate within the limit ends the search at once; being mated does not end a search for a mate.
    const std::vector<std::string> found = testing::lines(uci("position fen k7/8/1K6/8/8/8/8/1Q6 w - - 0 1\ngo mate 2\n").output);
    ASSERT_GE(found.size(), 2u);
    EXPECT_TRUE(std::regex_search(found[found.size() - 2], std::regex(" score mate [12] "))) << found[found.size() - 2];
    const std::string mated = "position fen 1k6/8/2K5/R7/8/8/8/8 b - - 0 1\n";
    const std::vector<std::string> atOnce = testing::lines(uci(mated + "go depth 5\n").output);
    ASSERT_GE(atOnce.size(), 2u);
    EXPECT_TRUE(atOnce[atOnce.size() - 2].starts_with("info depth 1 ")) << atOnce[atOnce.size() - 2];
    const std::vector<std::string> deeper = testing::lines(uci(mated + "go mate 1 depth 5\n").output);
    ASSERT_GE(deeper.size(), 2u);
    EXPECT_TRUE(deeper[deeper.size() - 2].starts_with("info depth 5 ")) << deeper[deeper.size() - 2];
    EXPECT_NE(deeper[deeper.size() - 2].find(" score mate -1 "), std::string::npos) << deeper[deeper.size() - 2];
}

// The nodes of the last info line of a search.
long long lastNodes(const std::string& output) {
    const std::vector<std::string> lines = testing::lines(output);
    if (lines.size() < 2) return -1;
    const std::string& last = lines[lines.size() - 2];
    return std::stoll(last.substr(last.find(" nodes ") + 7));
}

TEST(Uci, NewGameSearchesAsAFreshProcess) {
    // The strong search of one position, then of another that what the first learnt would order.
    const std::string strong = "setoption name Search value strong\n";
    const std::string first = "position startpos moves e2e4 e7e5 g1f3\ngo depth 9\n";
    const std::string second = "position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4\ngo depth 9\n";
    const long long fresh = lastNodes(uci(strong + second).output);
    for (const char* reset : {"ucinewgame\n", "setoption name Clear Hash\n"}) {
        SCOPED_TRACE(reset);
        const std::string output = uci(strong + first + reset + second).output;
        EXPECT_EQ(lastNodes(output.substr(output.find("bestmove") + 1)), fresh);
    }
}

TEST(Uci, LineAfterATableHitIsCompletedFromTheTable) {
    // The second search finds the root in the table at every depth: its own line is one move.
    const Session session = uci("position startpos moves e2e4 e7e5 g1f3\ngo depth 6\ngo depth 6\n");
    const std::vector<std::string> output = testing::lines(session.output);
    const std::string& last = output[output.size() - 2];
    ASSERT_TRUE(last.starts_with("info depth 6 ")) << last;
    std::vector<std::string> line;
    for (std::size_t at = last.find(" pv ") + 4; at < last.size();) {
        const std::size_t end = std::min(last.find(' ', at), last.size());
        line.push_back(last.substr(at, end - at));
        at = end + 1;
    }
    EXPECT_GE(line.size(), 2u) << last;
    EXPECT_LE(line.size(), 6u) << last;
    std::string played = "e2e4 e7e5 g1f3";
    for (const auto& move : line) {
        EXPECT_TRUE(legalAfter(StartFen, played, move)) << played << " " << move;
        played += " " + move;
    }
    EXPECT_EQ(bestOf(output.back()), line[0]);
    EXPECT_EQ(output.back(), "bestmove " + line[0] + " ponder " + line[1]);
}

TEST(Uci, QuitDuringASearchStillAnswers) {
    const Session session = uci("position startpos\ngo depth 40\nquit\n");
    EXPECT_EQ(session.exitStatus, 0);
    const std::vector<std::string> output = testing::lines(session.output);
    ASSERT_FALSE(output.empty());
    EXPECT_TRUE(legalAfter(StartFen, "", bestOf(output.back()))) << output.back();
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

    // An infinite search answers only once stopped: the answer within the read timeout shows the stop.
    gui.send("stop");
    const std::string best = gui.awaitLine("bestmove");
    ASSERT_NE(best, "");
    const std::vector<std::string> lines = testing::lines(best);
    EXPECT_TRUE(legalAfter(StartFen, "e2e4", bestOf(best))) << best;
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
    EXPECT_TRUE(legalAfter(StartFen, "", bestOf(first))) << first;
    EXPECT_EQ(gui.awaitLine("readyok"), "readyok\n");
    const std::string second = gui.awaitLine("bestmove");
    EXPECT_TRUE(second.ends_with("\nbestmove a1a8\n")) << second;
}

TEST_F(UciDialogue, PonderingAnswersOnlyAfterPonderhitOrStop) {
    // The search ends at once with the mate, but a ponder search answers only after the hit.
    gui.send("position fen " + MateInOne);
    gui.send("go ponder wtime 1000 btime 1000");
    EXPECT_NE(gui.awaitLine("info depth 1 "), "");
    EXPECT_EQ(gui.awaitLine("bestmove", 300), "");
    gui.send("ponderhit");
    EXPECT_EQ(gui.awaitLine("bestmove"), "bestmove a1a8\n");

    // Without a mate it searches until the hit, then by the clock of its go.
    gui.send("position startpos moves e2e4 e7e5");
    gui.send("go ponder wtime 2000 btime 2000");
    ASSERT_NE(gui.awaitLine("info depth 4 "), "");
    gui.send("ponderhit");
    EXPECT_TRUE(legalAfter(StartFen, "e2e4 e7e5", bestOf(gui.awaitLine("bestmove"))));

    // A stop ends it with an answer, which the GUI ignores.
    gui.send("go ponder wtime 2000 btime 2000");
    ASSERT_NE(gui.awaitLine("info depth 3 "), "");
    gui.send("stop");
    EXPECT_TRUE(legalAfter(StartFen, "e2e4 e7e5", bestOf(gui.awaitLine("bestmove"))));
    gui.send("isready");
    EXPECT_EQ(gui.awaitLine("readyok"), "readyok\n");
}

TEST_F(UciDialogue, QuitDuringASearchEndsTheProgram) {
    gui.send("go depth 40");
    ASSERT_NE(gui.awaitLine("info depth 3 "), "");
    gui.send("quit");
    EXPECT_EQ(gui.finish(), 0);
}

}  // namespace
}  // namespace qev
