#include "tuning/TestAndTune.h"

#include <cassert>
#include <memory>

#include "board/Board.h"
#include "board/Move.h"
#include "frontend/Engine.h"
#include "tuning/ToolFiles.h"

namespace qev {

namespace {

bool isWinFor(int result, int colour) {
    if (colour == White) return result == blackResigns || result == whiteMates;
    return result == whiteResigns || result == blackMates;
}

bool isDraw(int result) { return result == drawByRepetition || result == stalemate; }

void announce(const char* text) {
    std::printf("\n%s\n", text);
    std::fflush(stdout);
}

}  // namespace

void TestAndTune::playGame(bool engine1White, int timeLimit, std::FILE* gameFile,
                           const char* engine1WinText, const char* engine2WinText, int moveLimit) {
    playMoves(engine1White, timeLimit, gameFile, engine1WinText, engine2WinText, moveLimit);
    // PGN readers need a termination marker after the moves; it agrees with the Result tag.
    if (gameFile != nullptr) std::fputs("*", gameFile);
}

void TestAndTune::playMoves(bool engine1White, int timeLimit, std::FILE* gameFile,
                            const char* engine1WinText, const char* engine2WinText, int moveLimit) {
    Engine* const white = engine1White ? engine1 : engine2;
    Engine* const black = engine1White ? engine2 : engine1;
    const int engine1Colour = engine1White ? White : Black;
    const int engine2Colour = opponent(engine1Colour);

    Move current = white->think(timeLimit, GameDepthLimit);
    bool whiteMoved = true;
    int fullMoves = 0;
    int numbersOnLine = 0;
    for (;;) {
        // Each engine judges the position it searched; only a win against the other
        // side's engine counts, so a misjudged win for oneself is ignored.
        if (isWinFor(engine1->result, engine2Colour)) {
            ++engine2Wins;
            announce(engine2WinText);
            return;
        }
        if (isWinFor(engine2->result, engine1Colour)) {
            ++engine1Wins;
            announce(engine1WinText);
            return;
        }
        if (isDraw(engine1->result) || isDraw(engine2->result)) {
            announce("Draw");
            return;
        }
        // Without a legal move the game has ended above, so the move is a real one.
        assert(!current.isEmpty());
        engine1->board->makeMove(current);
        engine2->board->makeMove(current);

        int moveNumber = fullMoves;
        if (whiteMoved) {
            if (numbersOnLine == 4) {
                if (gameFile != nullptr) std::fputc('\n', gameFile);
                numbersOnLine = 0;
            }
            ++numbersOnLine;
            moveNumber = fullMoves + 1;
            if (gameFile != nullptr) std::fprintf(gameFile, "%d. ", moveNumber);
            std::printf(".");
            std::fflush(stdout);
        }
        if (gameFile != nullptr) std::fprintf(gameFile, "%s ", moveToText(current).c_str());

        whiteMoved = !whiteMoved;
        Engine* const next = whiteMoved ? white : black;
        // A mate or stalemate on the board ends the game at once: the side without a move
        // takes the result, and the checks above name the winner.
        if (const int onBoard = resultOnBoard(*next->board); onBoard != inProgress) {
            next->result = onBoard;
            continue;
        }
        current = next->think(timeLimit, GameDepthLimit);
        // The search for White's next move is made, but the game stops before it is played.
        if (fullMoves == moveLimit) return;
        fullMoves = moveNumber;
    }
}

TestAndTune::MatchEngines::MatchEngines(TestAndTune& tools, const EvaluationParameters& first,
                                        const EvaluationParameters& second)
    : tools(tools), first(std::make_unique<Engine>(first)), second(std::make_unique<Engine>(second)) {
    tools.engine1 = this->first.get();
    tools.engine2 = this->second.get();
    tools.engine1Wins = 0;
    tools.engine2Wins = 0;
}

TestAndTune::MatchEngines::~MatchEngines() {
    tools.engine1 = nullptr;
    tools.engine2 = nullptr;
}

void TestAndTune::testGames(int games) {
    if (games < 0) games = 0;  // no games rather than a negative count of draws
    auto members = std::make_unique<Population>();
    readMembers(*members);  // a missing or short file leaves defaults in the sets not read
    EvaluationParameters average;
    for (std::uint32_t t = 0; t < TunableCount; ++t) average.setTunableWeight(t, populationMean(*members, t));
    const EvaluationParameters defaults;
    const MatchEngines engines(*this, average, defaults);

    std::FILE* gameFile = openChecked(TestingFileName, "w");
    for (int g = 1; g <= games; ++g) {
        const std::time_t start = std::time(nullptr);
        engine1->newGame(true);
        engine2->newGame(true);
        std::printf("\ngame %d started ", g);
        std::fflush(stdout);
        const bool engine1White = g % 2 == 1;
        beginGame(gameFile, g > 1, g, engine1White ? "Engine 1" : "Engine 2", engine1White ? "Engine 2" : "Engine 1",
                  start);
        playGame(engine1White, TestTimeLimit, gameFile, "Engine 1 wins", "Engine 2 wins");
        checkWrites(gameFile, TestingFileName);
    }
    endLastGame(gameFile);
    std::fprintf(gameFile, "Engine 1 wins: %d\nEngine 2 wins: %d\nDraws: %d\n", engine1Wins, engine2Wins,
                 games - engine1Wins - engine2Wins);
    closeChecked(gameFile, TestingFileName);
}

}  // namespace qev
