#include "frontend/Console.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "board/Board.h"
#include "board/Move.h"
#include "board/San.h"
#include "board/WordsAndNumbers.h"
#include "frontend/Engine.h"
#include "frontend/Uci.h"
#include "frontend/XBoard.h"
#include "search/Search.h"
#include "search/TimeControl.h"
#include "tuning/ConsoleCommands.h"

namespace qev {

namespace {

// Printed around the line of elo, whose range is the levels'.
constexpr const char* HelpBeforeElo =
    "go - computer plays for the side to move\n"
    "off - computer stops playing\n"
    "st n - search for n seconds per move\n"
    "sd n - search whit n depth per move\n";
constexpr const char* HelpAfterElo =
    "undo - takes back a move\n"
    "new - starts a new game\n"
    "test n - test n games with the testAndTune tool\n"
    "quit - quit the program\n"
    "evolution n - learn from sefl-play during n generations of a 50 members population\n"
    "xboard - switch to XBoard mode\n"
    "Enter moves in coordinate notation, e.g., e2e4, e7e8Q\n";

// Reads one blank-delimited word of any length; false at end of input.
// Output is flushed first so that a prompt shows before the program waits.
bool readToken(std::string& token) {
    std::fflush(stdout);
    token.clear();
    int c;
    do {
        c = std::getchar();
        if (c == EOF) return false;
    } while (isBlank(static_cast<char>(c)));
    while (c != EOF && !isBlank(static_cast<char>(c))) {
        token += static_cast<char>(c);
        c = std::getchar();
    }
    if (c != EOF) std::ungetc(c, stdin);  // the rest of the line belongs to whoever reads next
    return true;
}

// The console clamps a number to the int range, however many digits it has.
std::optional<int> parseNumber(const std::string& word) {
    const auto number = readDecimal(word);
    if (!number) return std::nullopt;
    return clampToInt(number->value);
}

// The position as a person reads it: ranks 8 to 1 from the top, so White plays up the board,
// White's pieces in capitals, then the side to move and the FEN. Drawn from the FEN itself,
// so the two cannot disagree.
void printBoard(const Board& board) {
    const std::string fen = board.toFen(true);
    const std::string_view placement = std::string_view(fen).substr(0, fen.find(' '));
    int rank = 8;
    std::string line = "8 ";
    for (const char c : placement) {
        if (c == '/') {
            std::printf("%s\n", line.c_str());
            line = std::to_string(--rank) + " ";
        } else if (c >= '1' && c <= '8') {
            for (int i = 0; i < c - '0'; ++i) line += " .";
        } else {
            line += ' ';
            line += c;
        }
    }
    std::printf("%s\n   a b c d e f g h\n%s to move\nFEN: %s\n", line.c_str(),
                board.sideToMove == White ? "White" : "Black", fen.c_str());
}

// A move in coordinate notation (e2e4, e7e8Q or e7e8q) or in standard algebraic notation (Nf3, exd5, O-O, e8=Q).
Move readMove(Board& board, const std::string& token) {
    const Move move = parseMoveEitherCase(board, token);
    return move.isEmpty() ? parseSan(board, token) : move;
}

// What the console keeps between commands.
struct ConsoleState {
    MoveLimits limits = consoleStart();  // of each computer move
    // The rule the limits came from, so that a change of the search's rules (elo) takes them
    // again: the start's, st's seconds, or sd's depth, which reads no rules.
    enum class Rule { Start, Seconds, Depth } rule = Rule::Start;
    int seconds = 0;
    int computerSide = Empty;  // the colour the computer plays; Empty never equals the side to move
};

void retime(ConsoleState& state, SearchProfile profile) {
    if (state.rule == ConsoleState::Rule::Start) state.limits = consoleStart(profile);
    if (state.rule == ConsoleState::Rule::Seconds) state.limits = secondsPerMove(state.seconds, profile);
}

// "elo n" or "elo off": the level, or full strength, said back to the person.
void setElo(Engine& engine, const std::string& argument) {
    const auto elo = parseNumber(argument);
    if (argument == "off") {
        engine.setLimitStrength(false);
        std::printf("Playing at full strength\n");
    } else if (elo && *elo >= LowestElo && *elo <= HighestElo) {
        engine.setElo(*elo);
        engine.setLimitStrength(true);
        std::printf("Playing at about %d Elo\n", engine.elo());
    } else {
        std::printf("elo takes a number from %d to %d, or off\n", LowestElo, HighestElo);
    }
}

// Thinks for the side to move, plays the move while the game goes on and reports it.
// The report reads the engine's board and counters through currentEngine, the engine in play.
void computerMove(ConsoleState& state) {
    Engine& engine = *currentEngine;
    // A full game has no room left in the history for another ply.
    if (engine.board->historyCount >= MaxGamePlies) {
        state.computerSide = Empty;
        return;
    }
    const Move move = engine.thinkAndPlay(state.limits);
    // Mated or stalemated: there is no move to report, only the result.
    if (!move.isEmpty()) {
        std::printf("Computer's move: %s depth: %d/%d\n", moveToText(move).c_str(), engine.depth, engine.maxPly);
    }
    if (engine.result != inProgress) {
        std::printf("%s", Engine::resultText(engine.result));
        state.computerSide = Empty;
    }
}

}  // namespace

int runConsole(const ProgramArguments& arguments) {
    auto engine = std::make_unique<Engine>();
    // Before the banner: a weights file that is refused ends the program before it begins.
    if (!setUpEngine(arguments, *engine)) return 2;
    std::printf("\nQEV Chess engine, \"Vexmoor\"\nversion 0.8 rev 4 KX, 21/5/07\n\n\"help\" displays a list of commands.\n\n");
    currentEngine = engine.get();
    // Declared after the engine, so the pointer is cleared before the engine goes.
    struct ClearCurrentEngine {
        ~ClearCurrentEngine() { currentEngine = nullptr; }
    } clearCurrentEngine;
    engine->newGame(true);
    engine->post = true;
    Board* board = engine->board.get();
    ConsoleState state;
    retime(state, engine->search->profile());

    std::string token, argument;
    while (true) {
        if (board->sideToMove == state.computerSide) {
            computerMove(state);
            continue;
        }
        std::printf("qev> ");
        if (!readToken(token)) return 0;
        if (token == "go") {
            state.computerSide = board->sideToMove;
        } else if (token == "off") {
            state.computerSide = Empty;
        } else if (token == "st") {
            if (!readToken(argument)) return 0;
            if (const auto seconds = parseNumber(argument)) {
                state.rule = ConsoleState::Rule::Seconds;
                state.seconds = *seconds;
                retime(state, engine->search->profile());
            }
        } else if (token == "sd") {
            if (!readToken(argument)) return 0;
            if (const auto depth = parseNumber(argument)) {
                state.rule = ConsoleState::Rule::Depth;
                state.limits = depthPerMove(*depth);
            }
        } else if (token == "elo") {
            if (!readToken(argument)) return 0;
            setElo(*engine, argument);
            retime(state, engine->search->profile());
        } else if (token == "evolution" || token == "test") {
            // Like st and sd, a word that is no number leaves the console as it was.
            if (!readToken(argument)) return 0;
            if (const auto count = parseNumber(argument)) {
                // The tools build engines of their own, with the search profile the program was given;
                // the console's is not needed again.
                currentEngine = nullptr;
                engine.reset();
                return token == "test" ? runTestCommand(*count, arguments.searchProfile)
                                       : runEvolutionCommand(*count, arguments.searchProfile);
            }
        } else if (token == "undo") {
            if (engine->takeBack()) state.computerSide = Empty;
        } else if (token == "new") {
            engine->newGame(true);
            state.computerSide = Empty;
        } else if (token == "quit") {
            std::printf("Program quit\n");
            return 0;
        } else if (token == "xboard") {
            return runXBoard(*engine);
        } else if (token == "uci") {
            return runUci(*engine);
        } else if (token == "help") {
            std::printf("%selo n - play at about n Elo (%d to %d); elo off - play at full strength\n%s", HelpBeforeElo,
                        LowestElo, HighestElo, HelpAfterElo);
        } else if (token == "board") {
            printBoard(*board);
        } else {
            // A full game refuses further moves rather than overrun its history.
            const Move move = board->historyCount < MaxGamePlies ? readMove(*board, token) : Move();
            if (move.isEmpty()) std::printf("Illegal move.\n");
            else board->makeMove(move);
        }
    }
}

}  // namespace qev
