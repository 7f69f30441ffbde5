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

void TestAndTune::playGame(bool engine1White, int timeLimit, std::FILE* gameFile, const char* engine1WinText,
                           const char* engine2WinText, int moveLimit, const std::vector<std::string>& startMoves) {
    playMoves(engine1White, timeLimit, gameFile, engine1WinText, engine2WinText, moveLimit, startMoves);
    // PGN readers need a termination marker after the moves; it agrees with the Result tag.
    if (gameFile != nullptr) std::fputs("*", gameFile);
}

void TestAndTune::playMoves(bool engine1White, int timeLimit, std::FILE* gameFile, const char* engine1WinText,
                            const char* engine2WinText, int moveLimit, const std::vector<std::string>& startMoves) {
    Engine* const white = engine1White ? engine1 : engine2;
    Engine* const black = engine1White ? engine2 : engine1;
    const int engine1Colour = engine1White ? White : Black;
    const int engine2Colour = opponent(engine1Colour);
    assert(engine1->board->sideToMove == White);
    assert(startMoves.size() < 2 * static_cast<std::size_t>(moveLimit));

    int plies = 0;
    int numbersOnLine = 0;
    // Both boards make every move; the record numbers White's, four full moves a line, and
    // the console shows a dot for each.
    const auto play = [&](const Move& move) {
        engine1->board->makeMove(move);
        engine2->board->makeMove(move);
        if (plies % 2 == 0) {
            if (numbersOnLine == 4) {
                if (gameFile != nullptr) std::fputc('\n', gameFile);
                numbersOnLine = 0;
            }
            ++numbersOnLine;
            if (gameFile != nullptr) std::fprintf(gameFile, "%d. ", plies / 2 + 1);
            std::printf(".");
            std::fflush(stdout);
        }
        if (gameFile != nullptr) std::fprintf(gameFile, "%s ", moveToText(move).c_str());
        ++plies;
    };
    for (const std::string& text : startMoves) {
        const Move move = parseMoveEitherCase(*engine1->board, text);
        assert(!move.isEmpty());  // the order was checked when it was read
        play(move);
    }

    // A mate or stalemate on the board ends the game at once: the side without a move takes
    // the result, and the checks below name the winner. Start moves may already have ended it.
    // False when the game has ended so.
    Move current;
    const auto nextMove = [&] {
        Engine* const next = plies % 2 == 0 ? white : black;
        if (const int onBoard = resultOnBoard(*next->board); onBoard != inProgress) {
            next->result = onBoard;
            return false;
        }
        current = next->think(tuningMove(timeLimit, next->search->profile()));
        return true;
    };
    nextMove();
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
        play(current);
        // The search for White's next move is made, but the game stops before it is played.
        if (nextMove() && plies == 2 * moveLimit) return;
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
