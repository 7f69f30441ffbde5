#include "tuning/TestAndTune.h"

#include <cassert>
#include <memory>

#include "board/Board.h"
#include "board/Move.h"
#include "frontend/Engine.h"
#include "search/Search.h"
#include "tuning/GameOrder.h"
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

    Move current = white->think(tuningMove(timeLimit, white->search->profile()));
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
        current = next->think(tuningMove(timeLimit, next->search->profile()));
        // The search for White's next move is made, but the game stops before it is played.
        if (fullMoves == moveLimit) return;
        fullMoves = moveNumber;
    }
}

TestAndTune::MatchEngines::MatchEngines(TestAndTune& tools, const EvaluationParameters& first,
                                        const EvaluationParameters& second)
    : tools(tools), first(std::make_unique<Engine>(first)), second(std::make_unique<Engine>(second)) {
    this->first->setSearchProfile(tools.searchProfile);
    this->second->setSearchProfile(tools.searchProfile);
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
    const EvaluationParameters defaults;
    const MatchEngines engines(*this, membersAverage(), defaults);

    std::FILE* gameFile = openChecked(TestingFileName, "w");
    for (int g = 1; g <= games; ++g) {
        GameOrder game = testGame(g);
        game.start = std::time(nullptr);
        engine1->newGame(true);
        engine2->newGame(true);
        std::fputs(testGameLine(g).c_str(), stdout);
        std::fflush(stdout);
        beginGame(gameFile, g > 1, game.round, game.whiteName.c_str(), game.blackName.c_str(), game.start);
        playGame(game.engine1White, game.timeLimit, gameFile, game.engine1WinText.c_str(), game.engine2WinText.c_str(),
                 game.moveLimit);
        checkWrites(gameFile, TestingFileName);
    }
    endLastGame(gameFile);
    std::fputs(testTotals(games, engine1Wins, engine2Wins).c_str(), gameFile);
    closeChecked(gameFile, TestingFileName);
}

}  // namespace qev
