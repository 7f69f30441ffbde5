#include "frontend/Uci.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "board/Board.h"
#include "board/Move.h"
#include "board/Types.h"
#include "frontend/Engine.h"
#include "frontend/Words.h"
#include "search/Driver.h"
#include "search/Search.h"

namespace qev {

namespace {

constexpr std::string_view StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// "go infinite" runs until "stop": a deadline no session reaches (about 24 days), and
// iterations up to the deepest the variation table holds. A search that ends before
// "stop" comes (a mate, or that depth reached) waits for it before it answers.
constexpr int InfiniteTimeLimit = INT_MAX;
constexpr int InfiniteDepthLimit = MaxPly - 1;
// The part of the increment a move may spend on top of its share of the clock: the
// increment comes back with the move, so spending most of it costs the clock little.
constexpr long long IncrementSpent = 3, IncrementParts = 4;

// Standard input for the whole mode, read with read(2) after poll(2) so that a search can
// look at it without waiting. Lines end at LF; a CR before the LF is dropped.
class UciInput {
public:
    UciInput();

    // The next line to carry out, waiting for one; false once input has ended and every line is taken.
    bool next(std::string& line);

    // Before each search: nothing of the input has been looked at for it, and no stop has come.
    void startSearch();
    // During a search, without waiting: "isready" is answered at once, "stop" and "quit"
    // are noted, and every other line is kept, in order, for after the search.
    void look();
    // After a search that must not answer before "stop": waits for it, "quit" or the end of input.
    void awaitStop();

    bool stopped() const { return stopSeen; }
    bool quitSeen() const { return quitting; }
    bool ended() const { return endOfInput; }

private:
    // Reads what arrives within timeout milliseconds (-1 waits as long as it takes).
    void fill(int timeout);
    void endInput();
    void screen();

    std::string pending;           // input not yet carried out, in the order it came
    std::size_t screenedUpTo = 0;  // the running search has looked at pending up to here
    bool stopSeen = false;
    bool quitting = false;
    bool endOfInput = false;
};

UciInput::UciInput() {
    // The console reads through stdio, whose buffer may already hold the lines behind
    // "uci". Take them, and whatever else has arrived, before the descriptor is read directly.
    const int flags = fcntl(0, F_GETFL);
    if (flags == -1) return;
    fcntl(0, F_SETFL, flags | O_NONBLOCK);
    for (int c; (c = std::getchar()) != EOF;) pending += static_cast<char>(c);
    const bool ended = std::feof(stdin) != 0;
    std::clearerr(stdin);
    fcntl(0, F_SETFL, flags);
    if (ended) endInput();
}

void UciInput::endInput() {
    endOfInput = true;
    // The last line may lack its newline.
    if (!pending.empty() && pending.back() != '\n') pending += '\n';
}

void UciInput::fill(int timeout) {
    if (endOfInput) return;
    pollfd ready{0, POLLIN, 0};
    const int events = poll(&ready, 1, timeout);
    if (events == 0) return;
    if (events < 0) {
        if (errno != EINTR) endInput();
        return;
    }
    char buffer[4096];
    const ssize_t count = read(0, buffer, sizeof buffer);
    if (count > 0) pending.append(buffer, static_cast<std::size_t>(count));
    else if (count == 0 || (errno != EINTR && errno != EAGAIN)) endInput();
}

bool UciInput::next(std::string& line) {
    std::fflush(stdout);
    for (;;) {
        const std::size_t end = pending.find('\n');
        if (end != std::string::npos) {
            line.assign(pending, 0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
        if (endOfInput) return false;
        fill(-1);
    }
}

void UciInput::startSearch() {
    screenedUpTo = 0;
    stopSeen = false;
}

void UciInput::screen() {
    std::size_t end;
    // What follows a stop is carried out after the search, which ends at once.
    while (!stopSeen && (end = pending.find('\n', screenedUpTo)) != std::string::npos) {
        const std::string_view word =
            wordAt(std::string_view(pending.data() + screenedUpTo, end - screenedUpTo), 0);
        bool taken = true;
        if (word == "quit") {
            quitting = stopSeen = true;
        } else if (word == "stop") {
            stopSeen = true;
        } else if (word == "isready" && screenedUpTo == 0) {
            // Answered at once only while nothing is kept before it: "readyok" says that
            // everything sent before it has been done.
            std::printf("readyok\n");
            std::fflush(stdout);
        } else {
            taken = word.empty();  // a blank line carries nothing
        }
        if (taken) pending.erase(screenedUpTo, end + 1 - screenedUpTo);
        else screenedUpTo = end + 1;
    }
}

void UciInput::look() {
    screen();
    fill(0);
    screen();
}

void UciInput::awaitStop() {
    for (;;) {
        screen();
        if (stopSeen || endOfInput) return;
        fill(-1);
    }
}

// The first word of rest, which then starts behind it; empty when no word is left.
std::string_view takeWord(std::string_view& rest) {
    const std::string_view word = wordAt(rest, 0);
    rest.remove_prefix(static_cast<std::size_t>(word.data() + word.size() - rest.data()));
    return word;
}

void infoString(const std::string& text) {
    // Written by its length: a word quoted from the input may hold a NUL.
    const std::string line = "info string " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
}

// UCI writes the promotion piece in lower case: e7e8q.
std::string uciMoveText(const Move& move) {
    std::string text = moveToText(move);
    if (text.size() == 5) text[4] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[4])));
    return text;
}

// The legal move the word names exactly, with its promotion letter when it promotes;
// the all-zero move for anything else.
Move parseUciMove(Board& board, std::string_view word) {
    if (word.size() != 4 && word.size() != 5) return Move();
    std::string text(word);
    if (text.size() == 5) text[4] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[4])));
    const Move move = parseMove(board, text);
    return !move.isEmpty() && moveToText(move) == text ? move : Move();
}

// Mate at ply p scores MateScore - p for the side that mates; the quiescence search scores
// every mate MateScore, which from the root is a mate by its own next move.
std::string scoreText(int score) {
    if (score >= -MateBand && score <= MateBand) return "cp " + std::to_string(score);
    const int moves = std::max(1, (MateScore - std::abs(score) + 1) / 2);
    return "mate " + std::to_string(score > 0 ? moves : -moves);
}

// One info line per root search call; nodes count every call of this search so far.
void printInfo(const IterationReport& report, std::int64_t nodes) {
    const std::int64_t elapsed = report.elapsed;
    const std::int64_t nodesPerSecond = nodes * 1000 / std::max<std::int64_t>(elapsed, 1);
    std::printf("info depth %d seldepth %d score %s nodes %lld time %lld nps %lld", report.depth, report.maxPly,
                scoreText(report.score).c_str(), static_cast<long long>(nodes), static_cast<long long>(elapsed),
                static_cast<long long>(nodesPerSecond));
    if (report.lineLength > 0) std::printf(" pv");
    for (int k = 0; k < report.lineLength; ++k) std::printf(" %s", uciMoveText(report.line[k]).c_str());
    std::printf("\n");
    std::fflush(stdout);
}

// The time for a move from the clock of the side to move: the share of it that XBoard's
// "time" gives, so QEV plays alike under both protocols, plus most of the increment.
// Never more than half the clock, so a large increment on a small clock cannot lose on time.
int moveTime(long long clock, long long increment) {
    const int share = clockShare(clock / 10);
    if (increment <= 0) return share;
    const long long bonus = clampedMilliseconds(increment, IncrementSpent, IncrementParts);
    return clampToInt(std::min<long long>(share + bonus, std::max<long long>(share, clock / 2)));
}

// The words of "go" that take a number.
bool takesNumber(std::string_view word) {
    return word == "wtime" || word == "btime" || word == "winc" || word == "binc" || word == "movestogo" ||
           word == "movetime" || word == "depth" || word == "nodes" || word == "mate";
}

class UciSession {
public:
    explicit UciSession(Engine& engine) : engine(engine), scratch(std::make_unique<Board>()) {}
    virtual ~UciSession() = default;
    UciSession(const UciSession&) = delete;
    UciSession& operator=(const UciSession&) = delete;

    int run();

private:
    bool dispatch(std::string_view line);  // false on "quit"
    void handshake();
    void position(std::string_view rest);
    bool go(std::string_view rest);  // false when "quit" came during the search

    Engine& engine;
    // A "position" command is played here first, so a bad one leaves the engine's board as it was.
    // Built once: constructing a board draws its keys from the generator.
    std::unique_ptr<Board> scratch;
    UciInput input;
};

void UciSession::handshake() {
    // No options: the table size and everything else are fixed.
    std::printf("id name QEV\nid author the QEV developers\nuciok\n");
}

void UciSession::position(std::string_view rest) {
    const std::string_view kind = takeWord(rest);
    std::string fen;
    if (kind == "startpos") {
        fen = StartFen;
    } else if (kind == "fen") {
        while (!wordAt(rest, 0).empty() && wordAt(rest, 0) != "moves") {
            if (!fen.empty()) fen += ' ';
            fen += takeWord(rest);
        }
    } else {
        infoString("position needs startpos or fen, not '" + std::string(kind) + "'; the position stays");
        return;
    }
    std::string error;
    if (!scratch->setFromFen(fen, error)) {
        infoString("bad FEN '" + fen + "': " + error + "; the position stays");
        return;
    }
    const std::string_view after = takeWord(rest);
    if (!after.empty() && after != "moves") {
        infoString("position expects moves after the position, not '" + std::string(after) + "'; the position stays");
        return;
    }
    const std::string_view moves = rest;
    int number = 0;
    for (std::string_view word; !(word = takeWord(rest)).empty();) {
        ++number;
        const std::string where = "move " + std::to_string(number) + " '" + std::string(word) + "'";
        if (scratch->historyCount >= MaxGamePlies) {
            infoString(where + " does not fit: a game holds at most " + std::to_string(MaxGamePlies) +
                       " plies; the position stays");
            return;
        }
        const Move move = parseUciMove(*scratch, word);
        if (move.isEmpty()) {
            infoString(where + " is not legal in " + scratch->toFen() + "; the position stays");
            return;
        }
        scratch->makeMove(move);
    }
    // Every step is known to be good: the same steps on the engine's board.
    Board& board = *engine.board;
    board.setFromFen(fen, error);
    rest = moves;
    for (std::string_view word; !(word = takeWord(rest)).empty();) board.makeMove(parseUciMove(board, word));
}

bool UciSession::go(std::string_view rest) {
    std::optional<long long> clocks[2], increments[2], moveTimeLimit, depth;
    bool infinite = false, limited = false;
    for (std::string_view word; !(word = takeWord(rest)).empty();) {
        if (takesNumber(word)) {
            const auto number = readDecimal(wordAt(rest, 0));
            if (!number) {
                infoString("go " + std::string(word) + " needs a number; ignored");
                continue;
            }
            takeWord(rest);
            limited = true;
            const long long value = number->value;
            if (word == "wtime") clocks[White] = value;
            else if (word == "btime") clocks[Black] = value;
            else if (word == "winc") increments[White] = value;
            else if (word == "binc") increments[Black] = value;
            else if (word == "movetime") moveTimeLimit = value;
            else if (word == "depth") depth = value;
            // Moves to go leave the share as it is: about 4% of the clock never runs out.
            else if (word != "movestogo") infoString("go " + std::string(word) + " is not supported; ignored");
        } else if (word == "infinite") {
            infinite = true;
        } else if (word == "searchmoves") {
            infoString("go searchmoves is not supported; ignored");
            while (!wordAt(rest, 0).empty() && !takesNumber(wordAt(rest, 0)) && wordAt(rest, 0) != "infinite" &&
                   wordAt(rest, 0) != "ponder") {
                takeWord(rest);
            }
        } else {
            infoString("go " + std::string(word) + " is not supported; ignored");
        }
    }

    Board& board = *engine.board;
    const int side = board.sideToMove;
    // "go" with no limit at all searches like "go infinite".
    const bool awaitStop = infinite || !limited;
    int depthLimit = depth ? clampToInt(*depth) : FullDepthLimit;
    int timeLimit = DepthSearchTimeLimit;  // a depth alone, or no clock of the side to move
    if (awaitStop) {
        timeLimit = InfiniteTimeLimit;
        if (!depth) depthLimit = InfiniteDepthLimit;
    } else if (moveTimeLimit) {
        timeLimit = clampedMilliseconds(*moveTimeLimit, 1, 1);
    } else if (clocks[side]) {
        timeLimit = moveTime(*clocks[side], increments[side].value_or(0));
    }

    input.startSearch();
    Move best;
    if (board.generateMoves()->count == 0) {
        std::printf("info depth 0 score %s\n", board.isAttacked(board.kingSquare[side], side) ? "mate 0" : "cp 0");
    } else {
        Search& search = *engine.search;
        search.stopRequested = [this, awaitStop] {
            input.look();
            // Input that has ended can bring no "stop", so an endless search stops at once.
            return input.stopped() || (awaitStop && input.ended());
        };
        struct ClearHook {
            Search& search;
            ~ClearHook() { search.stopRequested = nullptr; }
        } clearHook{search};
        std::int64_t nodes = 0;
        const IterationReporter report = [&nodes](const IterationReport& iteration) {
            nodes += iteration.nodes;
            printInfo(iteration, nodes);
        };
        best = iterativeDeepening(search, board, timeLimit, depthLimit, report).move;
    }
    if (awaitStop) input.awaitStop();
    if (input.quitSeen()) return false;
    std::printf("bestmove %s\n", best.isEmpty() ? "0000" : uciMoveText(best).c_str());
    return true;
}

bool UciSession::dispatch(std::string_view line) {
    std::string_view rest = line;
    const std::string_view word = takeWord(rest);
    if (word.empty() || word == "debug" || word == "setoption" || word == "register" || word == "ponderhit" ||
        word == "stop") {
        // Nothing to do: there are no options, and a stop without a search has nothing to end.
    } else if (word == "uci") {
        handshake();
    } else if (word == "isready") {
        std::printf("readyok\n");
    } else if (word == "ucinewgame") {
        engine.newGame(true);
    } else if (word == "position") {
        position(rest);
    } else if (word == "go") {
        if (!go(rest)) return false;
    } else if (word == "quit") {
        return false;
    } else {
        infoString("unknown command '" + std::string(word) + "' ignored");
    }
    std::fflush(stdout);
    return true;
}

int UciSession::run() {
    engine.newGame(true);
    // Ends the console's prompt line, so the GUI's first line is the handshake.
    std::printf("\n");
    // The console read the "uci" that brought us here.
    handshake();
    std::string line;
    while (input.next(line)) {
        if (!dispatch(line)) return 0;
    }
    return 0;
}

}  // namespace

int runUci(Engine& engine) {
    UciSession session(engine);
    return session.run();
}

}  // namespace qev
