#include "frontend/XBoard.h"

#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "board/Board.h"
#include "board/Move.h"
#include "board/Types.h"
#include "board/WordsAndNumbers.h"
#include "frontend/Engine.h"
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
    "feature analyze=0\n"
    "feature done=1\n";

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

// Reads input lines by the bytes actually read, so a NUL is just a byte of its line.
// A line ends at LF, CR LF or a lone CR (old Mac files); the LF of a CR LF is taken
// with the next read rather than waited for, so a lone CR never blocks.
class LineReader {
public:
    // One line without its end, whatever its length; false at end of input.
    bool read(std::string& line) {
        line.clear();
        int c = std::getchar();
        if (afterCarriageReturn && c == '\n') c = std::getchar();
        afterCarriageReturn = false;
        if (c == EOF) return false;
        for (; c != EOF && c != '\n'; c = std::getchar()) {
            if (c == '\r') {
                afterCarriageReturn = true;
                break;
            }
            line += static_cast<char>(c);
        }
        return true;
    }

private:
    bool afterCarriageReturn = false;
};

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
    void playEngineMove();
    void playGuiMove(std::string_view line, std::string_view word);
    bool dispatch(std::string_view line);  // false on "quit"
    void setSideToMove(int colour);
    // Whether colour to move could capture the other king.
    bool leavesKingCapturable(int colour) const;
    // The engine's turn in such a position: said once, and the engine stops playing.
    void refuseIllegalPosition();
    void setBoard(std::string_view fen);

    Engine& engine;
    std::FILE* log = nullptr;
    int computerSide = NoSide;
    bool forceMode = false;
    MoveLimits limits = xboardStart();
    long long opponentTime = 0;
    bool goSent = false;  // the engine's turn came from "go", which its error then names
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

void XBoardSession::playEngineMove() {
    Board& board = *engine.board;
    if (leavesKingCapturable(board.sideToMove)) {
        refuseIllegalPosition();
        return;
    }
    std::fflush(stdout);
    const int played = board.historyCount;
    const Move move = engine.thinkAndPlay(limits);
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
    // A full game history leaves no room for the search, so a further move is refused.
    // xboard writes the promotion piece in lower case (e7e8n), where the notation's letter is
    // upper case and any other reads as a queen: the GUI's knight must not become a queen.
    std::string text(line);
    if (text.size() >= 5 && (text[4] == 'n' || text[4] == 'b' || text[4] == 'r'))
        text[4] = static_cast<char>(text[4] - 'a' + 'A');
    const Move move = engine.board->historyCount < MaxGamePlies ? parseMove(*engine.board, text) : Move();
    // A side that may take the king stands in a position no game reaches: the capture is refused.
    if (move.isEmpty() || (move.isCapture && move.capturedPiece == King)) {
        const std::string error = "Error (unknown command): " + std::string(word) + "\n";
        // Written by its length: the word may hold a NUL.
        std::fwrite(error.data(), 1, error.size(), stdout);
        logLine(error);
        return;
    }
    engine.board->makeMove(move);
    announceResult();
    logLine("XBoard move " + moveToText(move));
}

bool XBoardSession::leavesKingCapturable(int colour) const {
    const Board& board = *engine.board;
    return board.isAttacked(board.kingSquare[colour ^ 1], colour ^ 1);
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
    } else if (word == "ping") {
        if (const auto number = parseInt(argument)) std::printf("pong %d\n", *number);
    } else if (word == "variant") {
        if (!argument.empty() && argument != "normal") std::printf("unknown variant\n");
    } else if (word == "name") {
        if (!argument.empty()) std::printf("opponent's name is %.*s\n", static_cast<int>(argument.size()), argument.data());
    } else if (word == "accepted" || word == "level" || word == "hard" || word == "easy" || word == "computer" ||
               word == "?" || word == "random") {
        // Nothing to do: the limits come from "time", "st" and "sd".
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
        if (const auto seconds = parseDecimal(argument)) limits = secondsPerMove(*seconds);
        logLine("st " + std::to_string(limits.timeLimit));
    } else if (word == "sd") {
        if (const auto depth = parseInt(argument)) limits = depthPerMove(*depth);
        logLine("sd " + std::to_string(limits.depthLimit));
    } else if (word == "time") {
        if (const auto centiseconds = parseDecimal(argument)) limits = xboardClock(*centiseconds);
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
        std::fflush(stdout);
        const Move move = engine.think(limits);
        if (engine.result == inProgress && !move.isEmpty()) {
            const std::string text = moveToText(move);
            std::printf("Hint: %s\n", text.c_str());
            logLine("Hint " + text);
        }
    } else if (word == "undo") {
        if (board.historyCount > 0) board.unmakeMove();
        logLine("undo");
    } else if (word == "remove") {
        if (board.historyCount > 1) {
            board.unmakeMove();
            board.unmakeMove();
        }
        logLine("remove");
    } else if (word == "setboard") {
        setBoard(line.substr(static_cast<std::size_t>(word.data() - line.data()) + word.size()));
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

    LineReader input;
    std::string line;
    for (;;) {
        std::fflush(stdout);
        // A full game history leaves no room for a search, so the engine waits.
        if (!forceMode && engine.board->sideToMove == computerSide && engine.board->historyCount < MaxGamePlies) {
            playEngineMove();
            continue;
        }
        goSent = false;
        if (!input.read(line)) return 0;
        // Blank lines, such as the rest of the console's "xboard" line, carry no command.
        if (wordAt(line, 0).empty()) continue;
        if (!dispatch(line)) return 0;
    }
}

}  // namespace

int runXBoard(Engine& engine) {
    XBoardSession session(engine);
    return session.run();
}

}  // namespace qev
