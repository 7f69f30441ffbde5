#pragma once
// The score of game files: results per player, and the Elo difference with its error.
// The tools' own files carry no results (every Result tag is "*"), so a game of theirs is
// judged from its moves by the rules that ended it.

#include <functional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

namespace qev {

struct PgnGame {
    std::vector<std::pair<std::string, std::string>> tags;  // every tag pair, in its order
    std::string white, black, round, result;  // tags; empty when absent
    std::string moveText;
    std::string termination;  // "1-0", "0-1", "1/2-1/2", "*", or empty when the game has none
    int moveLimit = 0;        // the MoveLimit tag: full moves a side before the tools stopped it; 0 when absent
};

struct PgnFile {
    std::vector<PgnGame> games;
    // The totals that close a whole test run's file: engine 1's wins, engine 2's, draws.
    bool hasTotals = false;
    int totals[3] = {0, 0, 0};
};

PgnFile readPgn(std::string_view text);
// The move limit of the games that do not name their own (the tools' 120 when none is set).
void setMoveLimit(PgnFile& file, int moveLimit);

enum class Outcome { WhiteWins, BlackWins, Draw, Unfinished };

// A game's result as PGN writes it: "1-0", "0-1", "1/2-1/2", and "*" for a game unfinished.
const char* resultToken(Outcome outcome);
// The outcome a result token stands for; Unfinished for "*" and any other text.
Outcome fromResult(std::string_view result);

class Board;
struct Move;

// Plays move text on the board (move numbers skipped), each move in coordinates or, with
// sanToo, in SAN, which may carry annotations ("!", "?!"); played sees each move before it is made. False at the first token that is
// no legal move.
bool playMoveText(std::string_view moveText, Board& board, bool sanToo,
                  const std::function<void(const Move&)>& played = {});

// What ended a game: its result tag or termination marker, or for the tools' own games the
// rule read from the moves.
enum class Ending { Result, Mate, Stalemate, Repetition, Resignation, MoveLimit, Unfinished };
struct Judgement {
    Outcome outcome;
    Ending ending;
};
Judgement judgeEnding(const PgnGame& game);

// From the Result tag or the termination when either gives one; otherwise from the moves.
Outcome judgeGame(const PgnGame& game);
// Every game's outcome, with the games that the file shows were cut off as unfinished:
// a game without its termination, and a match that the next run played again from its start.
std::vector<Outcome> fileOutcomes(const PgnFile& file);

struct PlayerScore {
    std::string name;
    int wins = 0, losses = 0, draws = 0, unfinished = 0;
};

struct Scores {
    std::vector<PlayerScore> players;  // in the order they first appear
    int unfinished = 0;                // games without a result, counted apart
    std::vector<std::string> notes;    // totals of a file that its moves contradict
};
// The totals that close a whole test run's file stand for its games.
Scores scoreFiles(const std::vector<PgnFile>& files);

struct EloEstimate {
    double score = 0;     // points per game, 0 to 1
    double elo = 0;       // the logistic model's difference for that score; infinite at 0 or 1
    double low = 0;       // the 95% interval around the score, from pointsVariance (tuning/GamePoints.h)
    double high = 0;
    double superiority = 0;  // likelihood of superiority from wins and losses; NaN without either
};
EloEstimate estimateElo(int wins, int losses, int draws);

// One line per player under a heading, then the count of unfinished games and the notes.
std::string scoreTable(const Scores& scores);

}  // namespace qev
