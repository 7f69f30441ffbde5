#include "frontend/XBoard.h"

#include <climits>
#include <cstddef>
#include <csignal>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "board/Board.h"
#include "board/Move.h"
#include "board/Types.h"
#include "board/WordsAndNumbers.h"
#include "frontend/Engine.h"
#include "frontend/InputLines.h"
#include "search/Driver.h"
#include "search/HashTable.h"
#include "search/Search.h"
#include "search/TimeControl.h"

namespace qev {

namespace {

constexpr const char* LogFileName = "xboard.txt";
constexpr int NoSide = 2;  // a colour code that never equals the side to move
constexpr const char* FeatureLines =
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
    "feature smp=1\n";

// The options a GUI shows in its engine settings; it sets them by "option NAME=VALUE".
constexpr const char* LimitStrengthOption = "Limit strength";
constexpr const char* EloOption = "Elo";

// XBoard takes a number only when it fits: a word with too many digits is no number.
std::optional<long long> parseDecimal(std::string_view word) {
    const auto number = readDecimal(word);
    if (!number || number->tooLarge) return std::nullopt;
    return number->value;
}

std::optional<int> parseInt(std::string_view word) {
    const auto value = parseDecimal(word);
    if (!value || *value < INT_MIN || *value > INT_MAX) return std::nullopt;
    return static_cast<int>(*value);
}

// "st" in seconds, a fraction allowed (st 0.5), as milliseconds; a negative time is no time.
std::optional<long long> parseSeconds(std::string_view word) {
    const std::size_t point = word.find('.');
    const auto whole = parseDecimal(word.substr(0, point));
    if (!whole) return std::nullopt;
    long long fraction = 0;  // in milliseconds: digits past the third are dropped
    if (point != std::string_view::npos) {
        long long scale = 100;
        for (const char c : word.substr(point + 1)) {
            if (c < '0' || c > '9') return std::nullopt;
            fraction += (c - '0') * scale;
            scale /= 10;
        }
    }
    if (*whole < 0 || word.front() == '-') return 0;
    return std::min(*whole, LLONG_MAX / 1000 - 1) * 1000 + fraction;
}

class XBoardSession {
public:
    explicit XBoardSession(Engine& engine) : engine(engine) {}
    virtual ~XBoardSession() {
        if (log) std::fclose(log);
    }
    XBoardSession(const XBoardSession&) = delete;
    XBoardSession& operator=(const XBoardSession&) = delete;

    int run();

private:
    void logLine(std::string_view text);
    void announceResult();
    // Runs a search while the input is screened by screen; what ends it early is in interrupt.
    template <typename Run>
    auto searchReadingInput(const InputLines::Screen& screen, const Run& run);
    InputLines::Screened screenWhileThinking(std::string_view line);
    InputLines::Screened screenWhileAnalysing(std::string_view line);
    void printStatus() const;
    void playEngineMove();
    void analyse();
    void playGuiMove(std::string_view line, std::string_view word);
    bool dispatch(std::string_view line);  // false on "quit"
    void setSideToMove(int colour);
    // Whether colour to move could capture the other king.
    bool leavesKingCapturable(int colour) const;
    // The engine's turn in such a position: said once, and the engine stops playing.
    void refuseIllegalPosition();
    void setBoard(std::string_view fen);
    // "option NAME=VALUE": the strength options of the features.
    void setOption(std::string_view rest);
    // "level MOVES BASE INCREMENT": the moves of each time control (0 for the whole game) and
    // the increment, in seconds with a fraction allowed; the base time comes with "time".
    void readLevel(std::string_view line);
    SearchProfile profile() const { return engine.search->profile(); }

    Engine& engine;
    std::FILE* log = nullptr;
    int computerSide = NoSide;
    bool forceMode = false;
    MoveLimits limits = xboardStart();
    long long opponentTime = 0;
    bool goSent = false;  // the engine's turn came from "go", which its error then names
    long long levelMoves = 0;
    long long levelIncrement = 0;  // milliseconds
    InputLines input;
    // What the input asked of a running search.
    enum class Interrupt { None, MoveNow, Abandon } interrupt = Interrupt::None;
    bool analysing = false;
    bool analysisDone = false;  // the analysis of the position has ended by itself (a mate, the deepest depth)
    std::int64_t searchStart = 0;
    std::int64_t nodesAtStart = 0;
    // The en passant file that "white" or "black" took from the side to move, and the key of the
    // position it was taken in. xboard says "black", then "white", then "go" to an engine that
    // moves first from a set-up position: handed straight back, the side gets its capture back.
    int setAsideEnPassant = NoEnPassant;
    std::uint64_t setAsideKey = 0;
};

void XBoardSession::logLine(std::string_view text) {
    if (!log) return;
    std::fwrite(text.data(), 1, text.size(), log);
    std::fputc('\n', log);
    std::fflush(log);
}

// The result that stands, to the GUI and the log; nothing while the game goes on.
void XBoardSession::announceResult() {
    const char* text = Engine::resultText(engine.result);
    if (*text == '\0') return;
    std::printf("%s", text);
    logLine(text);
}

template <typename Run>
auto XBoardSession::searchReadingInput(const InputLines::Screen& screen, const Run& run) {
    Search& search = *engine.search;
    std::fflush(stdout);
    interrupt = Interrupt::None;
    input.startSearch();
    searchStart = nowMilliseconds();
    nodesAtStart = search.totalNodes;
    search.rootProgress = {};
    search.stopRequested = [&] {
        input.look(screen);
        // Input that has ended brings no "exit": an analysis ends with it.
        if (analysing && input.ended()) interrupt = Interrupt::Abandon;
        return interrupt != Interrupt::None;
    };
    struct ClearHook {
        Search& search;
        ~ClearHook() { search.stopRequested = nullptr; }
    } clearHook{search};
    return run();
}

// While the engine thinks on its move: "?" plays the best move found at once; "quit" and the
// commands that take the turn away end the search with nothing played and are carried out
// after it; every other line, "ping" too, waits until the move is sent.
InputLines::Screened XBoardSession::screenWhileThinking(std::string_view line) {
    const std::string_view word = wordAt(line, 0);
    if (word.empty()) return InputLines::Screened::Take;
    if (word == "?") {
        interrupt = Interrupt::MoveNow;
        return InputLines::Screened::TakeAndHalt;
    }
    if (word == "quit" || word == "force" || word == "new" || word == "result" || word == "undo" || word == "remove" ||
        word == "setboard") {
        interrupt = Interrupt::Abandon;
        return InputLines::Screened::KeepAndHalt;
    }
    return InputLines::Screened::Keep;
}

// While analysing: "." asks for a status line at once; every other command ends this analysis,
// is carried out, and the analysis starts again from the position it leaves.
InputLines::Screened XBoardSession::screenWhileAnalysing(std::string_view line) {
    const std::string_view word = wordAt(line, 0);
    if (word.empty()) return InputLines::Screened::Take;
    if (word == ".") {
        printStatus();
        return InputLines::Screened::Take;
    }
    interrupt = Interrupt::Abandon;
    return InputLines::Screened::KeepAndHalt;
}

// stat01: centiseconds, nodes, the depth, the root moves left and in all, the move being searched.
void XBoardSession::printStatus() const {
    const Search& search = *engine.search;
    const Search::RootProgress& root = search.rootProgress;
    std::printf("stat01: %lld %lld %d %d %d", static_cast<long long>((nowMilliseconds() - searchStart) / 10),
                static_cast<long long>(search.totalNodes + search.nodes - nodesAtStart), search.iterationDepth,
                root.count - root.number + (root.count > 0 ? 1 : 0), root.count);
    if (!root.move.isEmpty()) std::printf(" %s", moveToText(root.move).c_str());
    std::printf("\n");
    std::fflush(stdout);
}

void XBoardSession::playEngineMove() {
    Board& board = *engine.board;
    if (leavesKingCapturable(board.sideToMove)) {
        refuseIllegalPosition();
        return;
    }
    const int played = board.historyCount;
    const InputLines::Screen screen = [this](std::string_view line, bool) { return screenWhileThinking(line); };
    const Move move = searchReadingInput(screen, [&] {
        return engine.thinkAndPlay(limits, [this] { return interrupt != Interrupt::Abandon; });
    });
    // The command that took the turn away comes next; the GUI expects no move.
    if (interrupt == Interrupt::Abandon) return;
    // The GUI plays the move sent with a resignation, so the engine's board must hold it too.
    if (isResignation(engine.result)) board.makeMove(move);
    // Only a move on the board is sent: a repetition on the board is claimed instead of a
    // move, and a side without a legal move has only its result.
    if (board.historyCount > played) {
        const std::string text = moveToText(move);
        std::printf("move %s\n", text.c_str());
        logLine("engine move " + text);
    }
    // A game that is over has its result after the move, and the engine stops playing.
    if (engine.result == inProgress) return;
    announceResult();
    computerSide = NoSide;
}

void XBoardSession::playGuiMove(std::string_view line, std::string_view word) {
    // A full game history leaves no room for the search, so a further move is refused; so is
    // every move of a side that could take the king, a position no game reaches, in which no
    // move is generated. xboard writes the promotion piece in lower case (e7e8n).
    Board& board = *engine.board;
    const bool playable = board.historyCount < MaxGamePlies && !leavesKingCapturable(board.sideToMove);
    const Move move = playable ? parseMoveEitherCase(board, line) : Move();
    if (move.isEmpty()) {
        const std::string error = "Error (unknown command): " + std::string(word) + "\n";
        // Written by its length: the word may hold a NUL.
        std::fwrite(error.data(), 1, error.size(), stdout);
        logLine(error);
        return;
    }
    board.makeMove(move);
    announceResult();
    logLine("XBoard move " + moveToText(move));
}

bool XBoardSession::leavesKingCapturable(int colour) const {
    const Board& board = *engine.board;
    return board.isAttacked(board.kingSquare[colour ^ 1], colour ^ 1);
}

void XBoardSession::analyse() {
    analysisDone = true;
    Board& board = *engine.board;
    if (leavesKingCapturable(board.sideToMove)) {
        std::printf("Error (illegal position): analyze\n");
        return;
    }
    SearchLimits unlimited;
    unlimited.timeLimit = InfiniteTimeLimit;
    unlimited.depthLimit = InfiniteDepthLimit;
    const InputLines::Screen screen = [this](std::string_view line, bool) { return screenWhileAnalysing(line); };
    // The analysis shows its lines whatever "post" says, and leaves the game's result alone.
    searchReadingInput(screen, [&] { return iterativeDeepening(*engine.search, board, unlimited, printThinkingLine); });
}

void XBoardSession::readLevel(std::string_view line) {
    const auto moves = parseDecimal(wordAt(line, 1));
    const auto increment = parseSeconds(wordAt(line, 3));
    if (!moves || !increment) return;
    levelMoves = std::max<long long>(*moves, 0);
    levelIncrement = *increment;
}

void XBoardSession::refuseIllegalPosition() {
    const std::string error = goSent ? "Error (illegal position): go" : "tellusererror Illegal position";
    std::printf("%s\n", error.c_str());
    logLine(error);
    computerSide = NoSide;
}

void XBoardSession::setSideToMove(int colour) {
    Board& board = *engine.board;
    // A double step stays capturable only by the side that moves next; once the turn
    // passes without a move the right is gone, and keeping it would let a pawn take
    // "en passant" on the wrong rank.
    if (board.sideToMove == colour) return;
    const int taken = board.enPassantFile;
    const bool handedBack = taken == NoEnPassant && setAsideEnPassant != NoEnPassant &&
                            board.positionKey() == setAsideKey;
    board.enPassantFile = handedBack ? static_cast<std::int8_t>(setAsideEnPassant) : NoEnPassant;
    board.sideToMove = static_cast<std::int8_t>(colour);
    board.refresh();
    setAsideEnPassant = handedBack ? NoEnPassant : taken;
    setAsideKey = board.positionKey();
}

void XBoardSession::setBoard(std::string_view fen) {
    std::string error;
    if (!engine.board->setFromFen(fen, error)) {
        std::printf("tellusererror Illegal position\n");
        logLine("tellusererror Illegal position");
        return;
    }
    // A game of its own from here: the board's history starts empty. As after "new", the
    // engine plays the side not to move, so it waits for "go" or answers the GUI's move;
    // force mode, which GUIs set before "setboard", stays as it was.
    engine.result = inProgress;
    computerSide = opponent(engine.board->sideToMove);
    logLine("setboard " + engine.board->toFen());
}

void XBoardSession::setOption(std::string_view rest) {
    while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
    const std::size_t equals = rest.find('=');
    const std::string_view name = rest.substr(0, equals);
    const std::string_view text = equals == std::string_view::npos ? std::string_view() : rest.substr(equals + 1);
    const std::optional<int> value = parseInt(text);
    if (name == LimitStrengthOption && value && (*value == 0 || *value == 1)) {
        engine.setLimitStrength(*value == 1);
    } else if (name == EloOption && value) {
        engine.setElo(*value);
    } else {
        std::printf("Error (bad option): %.*s\n", static_cast<int>(rest.size()), rest.data());
        return;
    }
    logLine("option " + std::string(rest));
}

bool XBoardSession::dispatch(std::string_view line) {
    const std::string_view word = wordAt(line, 0);
    const std::string_view argument = wordAt(line, 1);
    Board& board = *engine.board;

    if (word == "xboard") {
        std::printf("feature done=0\n");
        logLine("xboard");
    } else if (word == "new") {
        engine.newGame(true);
        computerSide = Black;
        forceMode = false;
        logLine("new");
    } else if (word == "quit") {
        logLine("quit");
        return false;
    } else if (word == "protover") {
        std::printf("%s", FeatureLines);
        std::printf("feature option=\"%s -check %d\"\n", LimitStrengthOption, engine.limitsStrength() ? 1 : 0);
        std::printf("feature option=\"%s -spin %d %d %d\"\n", EloOption, engine.elo(), LowestElo, HighestElo);
        std::printf("feature done=1\n");
    } else if (word == "option") {
        setOption(line.substr(static_cast<std::size_t>(word.data() - line.data()) + word.size()));
    } else if (word == "ping") {
        if (const auto number = parseInt(argument)) std::printf("pong %d\n", *number);
    } else if (word == "variant") {
        if (!argument.empty() && argument != "normal") std::printf("unknown variant\n");
    } else if (word == "name") {
        if (!argument.empty()) std::printf("opponent's name is %.*s\n", static_cast<int>(argument.size()), argument.data());
    } else if (word == "level") {
        // Only the strong profile reads the clock's moves and increment; the designed one's share is of "time" alone.
        readLevel(line);
    } else if (word == "accepted" || word == "rejected" || word == "hard" || word == "easy" || word == "computer" ||
               word == "?" || word == "random" || word == "draw") {
        // Nothing to do: the limits come from "time", "st" and "sd", and a draw offer left
        // unanswered is declined, as the protocol has it: the engine plays on.
    } else if (word == "result") {
        computerSide = NoSide;
        forceMode = true;
    } else if (word == "force") {
        computerSide = NoSide;
        forceMode = true;
        logLine("force");
    } else if (word == "white" || word == "black") {
        // GUIs send the two in either order, so a king left capturable in between is no error:
        // only a search of such a position is refused.
        const int colour = word == "white" ? White : Black;
        setSideToMove(colour);
        computerSide = colour ^ 1;
        logLine(word);
    } else if (word == "st") {
        if (const auto milliseconds = parseSeconds(argument)) limits = millisecondsPerMove(*milliseconds, profile());
        logLine("st " + std::to_string(limits.timeLimit));
    } else if (word == "sd") {
        if (const auto depth = parseInt(argument)) limits = depthPerMove(*depth);
        logLine("sd " + std::to_string(limits.depthLimit));
    } else if (word == "time") {
        if (const auto centiseconds = parseDecimal(argument)) {
            if (profile() == SearchProfile::Strong) {
                std::optional<long long> movesToGo;
                if (levelMoves > 0) movesToGo = levelMoves - board.historyCount / 2 % levelMoves;
                limits = xboardStrongClock(*centiseconds, levelIncrement, movesToGo, board.fullmoveNumber());
            } else {
                limits = xboardClock(*centiseconds);
            }
        }
        logLine("time " + std::to_string(limits.timeLimit));
    } else if (word == "otim") {
        if (const auto centiseconds = parseDecimal(argument)) opponentTime = *centiseconds;
        logLine("otim " + std::to_string(opponentTime));
    } else if (word == "go") {
        computerSide = board.sideToMove;
        forceMode = false;
        goSent = true;
        logLine("go");
    } else if (word == "hint") {
        if (leavesKingCapturable(board.sideToMove)) return true;
        const InputLines::Screen screen = [this](std::string_view line, bool) { return screenWhileThinking(line); };
        const Move move = searchReadingInput(screen, [&] { return engine.think(limits); });
        if (interrupt != Interrupt::Abandon && engine.result == inProgress && !move.isEmpty()) {
            const std::string text = moveToText(move);
            std::printf("Hint: %s\n", text.c_str());
            logLine("Hint " + text);
        }
    } else if (word == "undo") {
        engine.takeBack();
        logLine("undo");
    } else if (word == "remove") {
        if (board.historyCount > 1) {
            engine.takeBack();
            engine.takeBack();
        }
        logLine("remove");
    } else if (word == "setboard") {
        setBoard(line.substr(static_cast<std::size_t>(word.data() - line.data()) + word.size()));
    } else if (word == "analyze") {
        // The engine plays neither side while it analyses, nor after it, until "go".
        analysing = true;
        computerSide = NoSide;
        forceMode = true;
        logLine("analyze");
    } else if (word == "exit" && analysing) {
        analysing = false;
        logLine("exit");
    } else if (word == "." && analysing) {
        // Asked after the analysis ended by itself: no search runs to report on.
    } else if (word == "memory") {
        if (const auto megabytes = parseInt(argument); megabytes && !engine.hashFromArguments) {
            if (!engine.resizeHash(*megabytes)) {
                std::printf("tellusererror Not enough memory for the table\n");
            } else if (*megabytes < HashTable::MinMegabytes || *megabytes > HashTable::MaxMegabytes) {
                // Clamped as --hash is bounded, but said: the user asked for another size.
                std::printf("tellusererror The table takes %d to %d MiB: it has %d MiB\n", HashTable::MinMegabytes,
                            HashTable::MaxMegabytes, engine.search->hashTable->megabytes());
            }
        }
        logLine("memory " + std::to_string(engine.search->hashTable->megabytes()));
    } else if (word == "cores") {
        if (const auto count = parseInt(argument); count && !engine.threadsFromArguments) engine.setThreads(*count);
        logLine("cores " + std::to_string(engine.search->threads()));
    } else if (word == "post") {
        engine.post = true;
    } else if (word == "nopost") {
        engine.post = false;
    } else {
        // The move is read from the command word on; whatever follows it is ignored.
        playGuiMove(line.substr(static_cast<std::size_t>(word.data() - line.data())), word);
    }
    return true;
}

int XBoardSession::run() {
    // A GUI may interrupt its engines; the search must not die of it.
    std::signal(SIGINT, SIG_IGN);
    engine.newGame(true);
    std::printf("\n");
    log = std::fopen(LogFileName, "w");
    computerSide = NoSide;
    forceMode = false;

    std::string line;
    for (;;) {
        std::fflush(stdout);
        if (analysing && !analysisDone) {
            analyse();
            continue;
        }
        // A full game history leaves no room for a search, so the engine waits; so it does
        // when a command took its turn away, until that command is carried out.
        if (!analysing && !forceMode && engine.board->sideToMove == computerSide &&
            engine.board->historyCount < MaxGamePlies && interrupt != Interrupt::Abandon) {
            playEngineMove();
            continue;
        }
        goSent = false;
        interrupt = Interrupt::None;
        if (!input.next(line)) return 0;
        // Blank lines, such as the rest of the console's "xboard" line, carry no command.
        if (wordAt(line, 0).empty()) continue;
        if (!dispatch(line)) return 0;
        // Whatever was carried out, the analysis goes on from the position it left.
        if (wordAt(line, 0) != ".") analysisDone = false;
    }
}

}  // namespace

int runXBoard(Engine& engine) {
    XBoardSession session(engine);
    return session.run();
}

}  // namespace qev
