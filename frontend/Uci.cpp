#include "frontend/Uci.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "board/Board.h"
#include "board/Move.h"
#include "board/MoveList.h"
#include "board/Types.h"
#include "board/WordsAndNumbers.h"
#include "frontend/Engine.h"
#include "frontend/InputLines.h"
#include "frontend/UciOptions.h"
#include "search/Driver.h"
#include "search/HashTable.h"
#include "search/Search.h"
#include "search/TimeControl.h"

namespace qev {

namespace {

constexpr std::string_view StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Standard input for the whole mode: "isready" is answered during a search, "stop",
// "ponderhit" and "quit" are noted, and every other line waits, in order, for after it.
class UciInput {
public:
    // The next line to carry out, waiting for one; false once input has ended and every line is taken.
    bool next(std::string& line) { return lines.next(line); }

    // Before each search: nothing of the input has been looked at for it, and no stop has come.
    void startSearch();
    // During a search, without waiting.
    void look() { lines.look(screen); }
    // After a search that must not answer before "stop": waits for it, "quit" or the end of
    // input, and while pondering for "ponderhit" too.
    void awaitStop(bool pondering);

    bool stopped() const { return stopSeen; }
    bool ponderhit() const { return ponderhitSeen; }
    bool quitSeen() const { return quitting; }
    bool ended() const { return lines.ended(); }

private:
    InputLines::Screened screenLine(std::string_view line, bool keptBefore);

    InputLines lines;
    const InputLines::Screen screen = [this](std::string_view line, bool keptBefore) {
        return screenLine(line, keptBefore);
    };
    bool stopSeen = false;
    bool ponderhitSeen = false;
    bool quitting = false;
};

void UciInput::startSearch() {
    lines.startSearch();
    stopSeen = false;
    ponderhitSeen = false;
}

InputLines::Screened UciInput::screenLine(std::string_view line, bool keptBefore) {
    using Screened = InputLines::Screened;
    const std::string_view word = wordAt(line, 0);
    // What follows a stop is carried out after the search, which ends at once.
    if (word == "quit") {
        quitting = stopSeen = true;
        return Screened::TakeAndHalt;
    }
    if (word == "stop") {
        stopSeen = true;
        return Screened::TakeAndHalt;
    }
    if (word == "ponderhit") {
        ponderhitSeen = true;
        return Screened::Take;
    }
    if (word == "isready" && !keptBefore) {
        // Answered at once only while nothing is kept before it: "readyok" says that
        // everything sent before it has been done.
        std::printf("readyok\n");
        std::fflush(stdout);
        return Screened::Take;
    }
    return word.empty() ? Screened::Take : Screened::Keep;  // a blank line carries nothing
}

void UciInput::awaitStop(bool pondering) {
    look();
    while (!(stopSeen || ended() || (pondering && ponderhitSeen))) lines.waitAndLook(screen);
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

// The legal move whose text the word is, with its promotion letter when it promotes; the
// all-zero move for anything else. An upper-case promotion letter is taken too.
Move parseUciMove(Board& board, std::string_view word) {
    if (word.size() != 4 && word.size() != 5) return Move();
    std::string text(word);
    if (text.size() == 5) text[4] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[4])));
    const auto list = board.generateMoves();
    for (int i = 0; i < list->count; ++i) {
        if (uciMoveText(list->moves[i]) == text) return list->moves[i];
    }
    return Move();
}

// A score beyond the mate band is sent as the moves to the mate.
std::string scoreText(int score) {
    const int moves = mateInMoves(score);
    if (moves == 0) return "cp " + std::to_string(score);
    return "mate " + std::to_string(moves);
}

// The line a GUI shows: the search's variation, completed from the table's moves where a
// table hit cut it short, as far as the depth, legal moves only, and never past a position
// met before on the line. Only the display takes it; the search has no part in it.
int completedLine(Board& board, const HashTable& table, const IterationReport& report, Move (&line)[MaxPly]) {
    int length = 0;
    std::uint64_t keys[MaxPly + 1];
    keys[0] = board.positionKey();
    for (; length < report.lineLength; ++length) {
        line[length] = report.line[length];
        board.makeMove(line[length]);
        keys[length + 1] = board.positionKey();
    }
    const int wanted = std::min(report.depth, MaxPly);
    while (length > 0 && length < wanted) {
        const Move next = findLegalMove(board, table.storedMove(keys[length]));
        if (next.isEmpty()) break;
        board.makeMove(next);
        const std::uint64_t key = board.positionKey();
        if (std::find(keys, keys + length + 1, key) != keys + length + 1) {
            board.unmakeMove();
            break;
        }
        line[length++] = next;
        keys[length] = key;
    }
    for (int made = length; made > 0; --made) board.unmakeMove();
    return length;
}

// A failed aspiration call's score, as the protocol marks it.
const char* boundText(ScoreBound bound) {
    switch (bound) {
        case ScoreBound::Lower: return " lowerbound";
        case ScoreBound::Upper: return " upperbound";
        case ScoreBound::Exact: break;
    }
    return "";
}

// One info line per root search call; nodes count every call of this search so far.
void printInfo(const IterationReport& report, std::int64_t nodes, int hashfull, const Move* line, int lineLength) {
    const std::int64_t elapsed = report.elapsed;
    const std::int64_t nodesPerSecond = nodes * 1000 / std::max<std::int64_t>(elapsed, 1);
    std::printf("info depth %d seldepth %d", report.depth, report.maxPly);
    if (report.multiPV > 0) std::printf(" multipv %d", report.multiPV);
    std::printf(" score %s%s nodes %lld time %lld nps %lld hashfull %d", scoreText(report.score).c_str(),
                boundText(report.bound), static_cast<long long>(nodes), static_cast<long long>(elapsed),
                static_cast<long long>(nodesPerSecond), hashfull);
    if (lineLength > 0) std::printf(" pv");
    for (int k = 0; k < lineLength; ++k) std::printf(" %s", uciMoveText(line[k]).c_str());
    std::printf("\n");
    std::fflush(stdout);
}

// The words of "go" that are no move of "searchmoves".
bool isGoWord(std::string_view word) {
    return UciGo::takesNumber(word) || word == "infinite" || word == "ponder" || word == "searchmoves";
}

class UciSession {
public:
    explicit UciSession(Engine& engine) : engine(engine), scratch(std::make_unique<Board>()), options(engine) {}
    virtual ~UciSession() = default;
    UciSession(const UciSession&) = delete;
    UciSession& operator=(const UciSession&) = delete;

    int run(UciStart start);

private:
    bool dispatch(std::string_view line);  // false on "quit"
    void handshake();
    void position(std::string_view rest);
    bool go(std::string_view rest);  // false when "quit" came during the search
    Move search(SearchLimits& limits, const MoveLimits& timed, bool& pondering, bool awaitsStop, bool unbounded,
                Move& expectedReply);

    Engine& engine;
    // A "position" command is played here first, so a bad one leaves the engine's board as it was.
    // Built once: constructing a board draws its keys from the generator.
    std::unique_ptr<Board> scratch;
    UciInput input;
    UciOptions options;
};

void UciSession::handshake() {
    std::printf("id name QEV\nid author the QEV developers\n%suciok\n", options.announcement().c_str());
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

// Runs the search and returns its move, with the reply the line expects after it (the
// empty move when there is none). While pondering, a "ponderhit" gives the search the
// clock and depth of timed, counted from the start of the search. Once the input has ended no
// stop can come: a search that awaits one stops at once, and an unbounded one (a mate limit
// alone) after three minutes.
Move UciSession::search(SearchLimits& limits, const MoveLimits& timed, bool& pondering, bool awaitsStop, bool unbounded,
                        Move& expectedReply) {
    Board& board = *engine.board;
    Search& search = *engine.search;
    const std::int64_t start = nowMilliseconds();
    search.stopRequested = [&] {
        input.look();
        if (pondering && input.ponderhit()) {
            pondering = false;
            limits.timeLimit = timed.timeLimit;
            limits.depthLimit = timed.depthLimit;
            limits.softTimeLimit = timed.softTimeLimit;
            // A call that must complete keeps going; a later one reads the new limits.
            if (search.deadline != NoDeadline) search.deadline = start + timed.timeLimit;
        }
        // A ponder hit may come when the search is already deeper than its depth allows.
        if (input.ponderhit() && search.iterationDepth > limits.depthLimit) return true;
        // Input that has ended can bring no "stop", so an endless search stops at once.
        if (unbounded && input.ended() && nowMilliseconds() - start >= DepthSearchTimeLimit) return true;
        return input.stopped() || ((awaitsStop || pondering) && input.ended());
    };
    struct ClearHook {
        Search& search;
        ~ClearHook() { search.stopRequested = nullptr; }
    } clearHook{search};
    std::int64_t nodes = 0;
    const IterationReporter report = [&](const IterationReport& iteration) {
        // Every thread's moves, as GUIs show the speed of the whole search.
        nodes = iteration.allThreadsNodes;
        Move line[MaxPly];
        const int length = completedLine(board, *search.hashTable, iteration, line);
        printInfo(iteration, nodes, search.hashTable->hashfull(), line, length);
        if (iteration.multiPV <= 1) expectedReply = length > 1 ? line[1] : Move();
    };
    const Move best = engine.limitsStrength() ? levelSearch(search, board, limits, strengthLevel(engine.elo()),
                                                            engine.levelRandom, report).move
                                              : iterativeDeepening(search, board, limits, report).move;
    // The reply belongs to the line of the move played.
    if (!best.isEmpty()) {
        board.makeMove(best);
        expectedReply = findLegalMove(board, expectedReply);
        board.unmakeMove();
    }
    return best;
}

bool UciSession::go(std::string_view rest) {
    Board& board = *engine.board;
    UciGo words;
    bool ponder = false;
    MoveList chosen;
    bool searchMovesGiven = false;
    for (std::string_view word; !(word = takeWord(rest)).empty();) {
        if (UciGo::takesNumber(word)) {
            const auto number = readDecimal(wordAt(rest, 0));
            if (!number) {
                infoString("go " + std::string(word) + " needs a number; ignored");
                continue;
            }
            takeWord(rest);
            words.set(word, number->value);
        } else if (word == "infinite") {
            words.infinite = true;
        } else if (word == "ponder") {
            ponder = true;
        } else if (word == "searchmoves") {
            searchMovesGiven = true;
            while (!wordAt(rest, 0).empty() && !isGoWord(wordAt(rest, 0))) {
                const std::string_view text = takeWord(rest);
                const Move move = parseUciMove(board, text);
                if (move.isEmpty()) {
                    infoString("searchmoves '" + std::string(text) + "' is not legal in " + board.toFen() + "; skipped");
                    continue;
                }
                bool known = false;
                for (int i = 0; i < chosen.count; ++i) known = known || sameMove(chosen.moves[i], move);
                if (!known) chosen.moves[chosen.count++] = move;
            }
        } else {
            infoString("go " + std::string(word) + " is not supported; ignored");
            words.setUnknown();
        }
    }

    const int side = board.sideToMove;
    const MoveLimits timed = words.limits(side, options.moveOverhead, engine.search->profile(), board.fullmoveNumber());
    // Pondering searches without a clock until "ponderhit" gives it the one of this go.
    bool pondering = ponder;
    const MoveLimits first = pondering ? words.pondering() : timed;
    SearchLimits limits;
    limits.timeLimit = first.timeLimit;
    limits.depthLimit = first.depthLimit;
    limits.softTimeLimit = first.softTimeLimit;
    limits.nodeLimit = words.nodeLimit();
    limits.mateLimit = words.mateLimit();
    limits.multiPV = options.multiPV;
    if (searchMovesGiven && chosen.count == 0) infoString("searchmoves names no legal move; every move is searched");
    limits.searchMoves = &chosen;

    input.startSearch();
    Move best, reply;
    if (const int onBoard = mateOrStalemate(board); onBoard != inProgress) {
        std::printf("info depth 0 score %s\n", onBoard == stalemate ? "cp 0" : "mate 0");
    } else {
        // Without a clock, a depth or a node count only a stop ends a search that finds no mate.
        const bool unbounded = timed.timeLimit == InfiniteTimeLimit && timed.depthLimit == InfiniteDepthLimit &&
                               limits.nodeLimit == 0;
        best = search(limits, timed, pondering, words.awaitsStop(), unbounded, reply);
    }
    if (words.awaitsStop() || pondering) input.awaitStop(pondering);
    // Even a "quit" gets the answer of what was searched, as a script that quits after its go expects.
    std::printf("bestmove %s", best.isEmpty() ? "0000" : uciMoveText(best).c_str());
    if (!reply.isEmpty()) std::printf(" ponder %s", uciMoveText(reply).c_str());
    std::printf("\n");
    return !input.quitSeen();
}

bool UciSession::dispatch(std::string_view line) {
    std::string_view rest = line;
    const std::string_view word = takeWord(rest);
    if (word.empty() || word == "debug" || word == "register" || word == "ponderhit" || word == "stop") {
        // Nothing to do: a stop or a ponder hit without a search has nothing to end.
    } else if (word == "setoption") {
        options.set(rest);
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

int UciSession::run(UciStart start) {
    engine.newGame(true);
    if (start == UciStart::AfterConsole) {
        // Ends the console's prompt line, so the GUI's first line is the handshake.
        std::printf("\n");
        // The console read the "uci" that brought us here.
        handshake();
    }
    std::string line;
    while (input.next(line)) {
        if (!dispatch(line)) return 0;
    }
    return 0;
}

}  // namespace

int runUci(Engine& engine, UciStart start) {
    UciSession session(engine);
    return session.run(start);
}

}  // namespace qev
