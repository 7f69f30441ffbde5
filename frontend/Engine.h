#pragma once

#include <functional>
#include <memory>
#include <string>

#include "board/Board.h"
#include "board/Move.h"
#include "board/SplitMix.h"
#include "eval/EvaluationParameters.h"
#include "search/SearchProfile.h"
#include "search/StrengthLevel.h"
#include "search/TimeControl.h"

namespace qev {

class Search;

enum GameResult : int {
    drawByRepetition = 0,
    stalemate = 1,
    blackResigns = 2,
    whiteMates = 3,
    whiteResigns = 4,
    blackMates = 5,
    drawByFiftyMoveRule = 6,
    inProgress = 7,
};

// The words the network options take besides a file's path: the network compiled in (none in a
// build without eval/strong.nnue, which plays the hand-made evaluation), and the hand-made
// evaluation itself.
inline constexpr const char* BuiltInNetworkWord = "<built-in>";
inline constexpr const char* NoNetworkWord = "none";

// One complete player: a board, a search and the state of its game.
class Engine {
public:
    // The built-in weights: the designed set, and the strong profile's tapered set; the built-in network.
    Engine();
    // These weights for both profiles: the strong one plays them in both halves, or the built-in
    // network, when the build has one.
    explicit Engine(const EvaluationParameters& weights);
    virtual ~Engine();

    void newGame(bool clearHash);
    // Takes back the last ply, if there is one; the result goes with it, since whatever ended
    // the game stood after that ply. False when the history is empty.
    bool takeBack();
    // Searches the position for the side to move; the score travels in the move's orderMark.
    Move think(int timeLimit, int depthLimit) { return think(MoveLimits{timeLimit, depthLimit}); }
    Move think(const MoveLimits& limits);
    // The computer's turn in a game. A position that stands for the third time is drawn at
    // once, with no search and the empty move. Otherwise it thinks, then plays the move on
    // the board unless the search ended the game before it (a resignation) or wanted, asked
    // after the search, says the move is no longer wanted; a move played takes the result
    // that stands on the board after it. The move comes back for the front end to print; it is
    // empty only for the draw above or when the side to move had no legal move (mate or stalemate).
    Move thinkAndPlay(const MoveLimits& limits, const std::function<bool()>& wanted = nullptr);
    // The threads of every later search, clamped to 1 .. hardwareThreads(); returns the count
    // set. With one (the default) the search is the single-threaded one.
    int setThreads(int count);
    // The search rules of every later search (the designed ones by default), while the strength
    // is not limited; a limited engine plays by the strong rules.
    void setSearchProfile(SearchProfile profile);
    SearchProfile chosenProfile() const { return profileChosen; }
    // Strength for people (search/StrengthLevel.h): while limited, every search plays the level
    // of the Elo set; the Elo stays when the limit is lifted, as UCI's two options have it.
    void setLimitStrength(bool limited);
    void setElo(int elo);  // clamped to LowestElo .. HighestElo
    bool limitsStrength() const { return limited; }
    int elo() const { return levelElo; }
    // The level's choices are drawn from here: seeded from the clock, or by a test.
    SplitMix levelRandom;
    static const char* resultText(int result);
    // Gives the transposition table this many MiB (see HashTable::resize), every slot empty;
    // false when the memory is not there and the table has kept its default size.
    bool resizeHash(int megabytes);
    // Plays with the weights of a weights file from the next search on; an empty path brings
    // back the built-in weights. A tapered file (three fields a line) is the strong profile's,
    // and the designed profile keeps its defaults; a plain one is the designed profile's, and
    // the strong one plays it in both halves, as its evaluation did before it was tapered.
    // A file that is refused leaves the weights as they were, and error says why.
    bool loadWeights(const std::string& path, std::string& error);
    // Both profiles' weights from the next search on; the table, whose scores were the old
    // weights', is emptied.
    void setWeights(const EvaluationParameters& weights, const TaperedWeights& tapered);
    // The strong profile's evaluation from the next search on: a network file's, the built-in
    // network (an empty choice or BuiltInNetworkWord) or the hand-made one (NoNetworkWord); the
    // table is emptied. A file that is refused leaves the network as it was, and error says why.
    // The designed profile never reads a network.
    bool loadNetwork(const std::string& choice, std::string& error);
    // The choice in force: BuiltInNetworkWord, NoNetworkWord or a file's path.
    std::string networkChoice = BuiltInNetworkWord;

    std::unique_ptr<Search> search;
    int result = inProgress;
    int depth = 0;
    int maxPly = 0;
    std::unique_ptr<Board> board;
    bool post = false;
    // The table's size and the threads the program's arguments chose: a GUI's defaults
    // (XBoard's memory and cores, sent whether its user set them or not) leave them alone.
    bool hashFromArguments = false;
    bool threadsFromArguments = false;

private:
    SearchProfile profileChosen = SearchProfile::Designed;
    bool limited = false;
    int levelElo = LowestElo;
};

// Mate or stalemate when the side to move has no legal move, inProgress otherwise.
int mateOrStalemate(Board& board);

// True when the position on the board has stood three times in the game, this time included.
// Only the position on the board counts: a repetition the last move has left behind is gone.
bool drawnByRepetition(const Board& board);

// The result that stands on the board: mate or stalemate, else a draw by repetition, else
// inProgress. The one place that tells them apart: asked after every move the computer plays,
// so a result its move makes is announced at once, and by the tools' games and the judging
// of their files.
int resultOnBoard(Board& board);

// A result by which the side to move gave the game up: its move is still the one it found.
bool isResignation(int result);

// The engine of the console and the XBoard mode.
extern Engine* currentEngine;

}  // namespace qev
