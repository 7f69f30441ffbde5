/*
 * Reads PGN text into games, decides how each ended and adds the outcomes up per player into a
 * table with Elo estimates. readPgn only cuts the text into tags, move text and closing marker;
 * judgeEnding takes a written result where there is one and otherwise replays the moves on a
 * Board. fileOutcomes corrects for matches that were started again, and scoreFiles sums its
 * outcomes or, for a whole test run, the totals written in the file. setMoveLimit changes how
 * games are judged, so it has to run before the scoring. scoreTable calls estimateElo for the
 * figures of each row.
 */
#include "tuning/MatchScore.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "board/Board.h"
#include "board/Move.h"
#include "board/San.h"
#include "frontend/Engine.h"
#include "tuning/GamePoints.h"
#include "tuning/TestAndTune.h"

namespace qev {

namespace {

// Takes a char of any value and ignores the locale, where std::isspace is undefined for negative
// ones.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// "*" needs its own test, because fromResult answers Unfinished both for it and for an ordinary
// move.
bool isTermination(std::string_view token) { return fromResult(token) != Outcome::Unfinished || token == "*"; }

// The value of a tag pair from its opening bracket; position ends after the closing one.
void readTag(std::string_view text, std::size_t& position, PgnGame& game) {
    std::size_t at = position + 1;
    std::size_t nameEnd = at;
    while (nameEnd < text.size() && !isSpace(text[nameEnd]) && text[nameEnd] != '"' && text[nameEnd] != ']') ++nameEnd;
    const std::string_view name = text.substr(at, nameEnd - at);
    std::string value;
    at = text.find('"', nameEnd);
    const std::size_t close = text.find(']', nameEnd);
    if (at != std::string_view::npos && (close == std::string_view::npos || at < close)) {
        // A backslash is dropped and the character after it kept, so \" puts a quote into the
        // value instead of ending it. The loop stops on the closing quote, and the search for the
        // bracket starts there: a ']' inside the value does not end the tag.
        for (++at; at < text.size() && text[at] != '"'; ++at) {
            if (text[at] == '\\' && at + 1 < text.size()) ++at;
            value += text[at];
        }
    }
    const std::size_t end = text.find(']', at == std::string_view::npos ? nameEnd : at);
    position = end == std::string_view::npos ? text.size() : end + 1;
    game.tags.emplace_back(name, value);
    if (name == "White") game.white = value;
    else if (name == "Black") game.black = value;
    else if (name == "Round") game.round = value;
    else if (name == "Result") game.result = value;
    else if (name == "MoveLimit") {
        int limit = 0;
        bool number = !value.empty();
        for (const char c : value) {
            // The size is tested before another digit joins, so 999999 is the largest limit taken
            // and doubling it in judgeEnding still fits an int. Anything else leaves 0, which
            // counts as no limit named.
            if (c < '0' || c > '9' || limit >= 100000) number = false;
            if (!number) break;
            limit = limit * 10 + (c - '0');
        }
        game.moveLimit = number ? limit : 0;
    }
}

// "Engine 1 wins: 3" and the like, the lines that close a test run's file.
bool readTotal(std::string_view line, const char* label, int& value) {
    const std::string_view prefix = label;
    if (line.substr(0, prefix.size()) != prefix) return false;
    line.remove_prefix(prefix.size());
    while (!line.empty() && isSpace(line.back())) line.remove_suffix(1);
    // Nine digits always fit an int, so the sum below cannot overflow. value is written only once
    // the whole line has passed.
    if (line.empty() || line.size() > 9) return false;
    int number = 0;
    for (const char c : line) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    value = number;
    return true;
}


}  // namespace

const char* resultToken(Outcome outcome) {
    switch (outcome) {
    case Outcome::WhiteWins: return "1-0";
    case Outcome::BlackWins: return "0-1";
    case Outcome::Draw: return "1/2-1/2";
    case Outcome::Unfinished: break;
    }
    return "*";
}

// Compares with resultToken's own strings, so the two cannot drift apart. Any other text, an empty
// one included, is Unfinished.
Outcome fromResult(std::string_view result) {
    for (const Outcome outcome : {Outcome::WhiteWins, Outcome::BlackWins, Outcome::Draw}) {
        if (result == resultToken(outcome)) return outcome;
    }
    return Outcome::Unfinished;
}

PgnFile readPgn(std::string_view text) {
    static constexpr const char* TotalLabels[3] = {"Engine 1 wins: ", "Engine 2 wins: ", "Draws: "};
    PgnFile file;
    PgnGame game;
    bool inGame = false;
    bool inMoves = false;
    int totalsRead = 0;  // of the three lines, in their order, since the last game
    // Closes the current game under the given marker; an empty one means that the text broke off.
    // The fresh PgnGame keeps tags, moves and move limit from leaking into the next game.
    const auto finishGame = [&](std::string termination) {
        game.termination = std::move(termination);
        file.games.push_back(std::move(game));
        game = PgnGame();
        inGame = inMoves = false;
    };
    std::size_t position = 0;
    while (position < text.size()) {
        const char c = text[position];
        if (isSpace(c)) {
            ++position;
            continue;
        }
        const bool lineStart = position == 0 || text[position - 1] == '\n';
        if (c == '%' && lineStart) {
            // find gives npos, the largest size_t, when no newline follows; min turns that into
            // the end of the text. The same trick serves the other searches of this loop.
            position = std::min(text.find('\n', position), text.size());
            continue;
        }
        if (c == '[') {
            // Tested on inMoves rather than inGame, since the second and later tags of one header
            // also arrive here with inGame set.
            if (inMoves) finishGame("");  // the previous game was cut off before its end
            inGame = true;
            totalsRead = 0;
            readTag(text, position, game);
            continue;
        }
        if (!inGame) {
            // Outside a game only the totals of a test run are read; anything else is passed over.
            const std::size_t end = std::min(text.find('\n', position), text.size());
            const std::string_view line = text.substr(position, end - position);
            // The three lines must follow one another in order, with only blank or '%' lines
            // between. Any other line, even one after the third, sets the count back to 0, so the
            // totals hold only as the last thing in the text.
            if (totalsRead < 3 && readTotal(line, TotalLabels[totalsRead], file.totals[totalsRead])) ++totalsRead;
            else totalsRead = 0;
            position = end;
            continue;
        }
        if (c == '{' || c == ';' || c == '(') {
            // Comments and variations say nothing about the game's result.
            if (c == ';') {
                position = text.find('\n', position);
            } else if (c == '{') {
                // Braces do not nest: the first closing one ends the comment.
                position = text.find('}', position);
                if (position != std::string_view::npos) ++position;
            } else {
                // Variations do nest: "(a (b) c)" takes depth through 1, 2, 1 and 0, and only the
                // last bracket ends the skip.
                int depth = 0;
                for (; position < text.size(); ++position) {
                    depth += text[position] == '(' ? 1 : text[position] == ')' ? -1 : 0;
                    if (depth == 0) break;
                }
                ++position;
            }
            // An unclosed comment leaves npos here and an unclosed variation one past the end;
            // both are brought back to the end, which finishes the loop.
            position = std::min(position, text.size());
            continue;
        }
        std::size_t end = position;
        while (end < text.size() && !isSpace(text[end]) && text[end] != '{' && text[end] != '(' && text[end] != '[' &&
               text[end] != ';')
            ++end;
        // Never empty, because blanks and the characters that stop the scan were dealt with above;
        // so token.front() is valid and the loop moves on. "e4{good}" gives "e4" and leaves the
        // comment for the next pass.
        const std::string_view token = text.substr(position, end - position);
        position = end;
        if (isTermination(token)) {
            finishGame(std::string(token));
            continue;
        }
        inMoves = true;
        if (token.front() == '$') continue;  // an annotation glyph
        if (!game.moveText.empty()) game.moveText += ' ';
        game.moveText += token;
    }
    // The text ended inside a game: it is kept with an empty marker, which judgeEnding takes as
    // unfinished unless the Result tag says otherwise.
    if (inGame) finishGame("");
    file.hasTotals = totalsRead == 3;
    return file;
}

// Fills in the run's limit where the game names none; a game's own MoveLimit tag wins.
void setMoveLimit(PgnFile& file, int moveLimit) {
    for (PgnGame& game : file.games)
        if (game.moveLimit == 0) game.moveLimit = moveLimit;
}

// Plays on from the position the board already holds. On false the moves before the refused one
// have been made, so the board then shows a part of the game and not its end.
bool playMoveText(std::string_view moveText, Board& board, bool sanToo,
                  const std::function<void(const Move&)>& played) {
    std::size_t at = 0;
    while (at < moveText.size()) {
        while (at < moveText.size() && isSpace(moveText[at])) ++at;
        std::size_t end = at;
        while (end < moveText.size() && !isSpace(moveText[end])) ++end;
        std::string_view token = moveText.substr(at, end - at);
        at = end;
        // Move numbers, "12." or "12...", also when a move is written against them.
        std::size_t digits = 0;
        while (digits < token.size() && token[digits] >= '0' && token[digits] <= '9') ++digits;
        // Only digits followed by a point are a move number: "12.e4" becomes "e4" and "12..."
        // becomes empty and is skipped, while "0-0" stays whole.
        if (digits > 0 && digits < token.size() && token[digits] == '.') {
            token.remove_prefix(digits);
            while (!token.empty() && token.front() == '.') token.remove_prefix(1);
        }
        if (token.empty()) continue;
        if (board.historyCount >= MaxGamePlies) return false;
        // The tools' own notation is tried first; SAN is a second attempt, made only when the
        // caller allows it.
        Move move = parseMove(board, token);
        if (move.isEmpty() && sanToo) {
            // Other tools' PGN may annotate a move ("e4!", "Nf3?!"); the move is the text before.
            std::string_view san = token;
            while (!san.empty() && (san.back() == '!' || san.back() == '?')) san.remove_suffix(1);
            move = parseSan(board, san);
        }
        if (move.isEmpty()) return false;
        // Called before the move is made, so the callback can still see on the board the position
        // the move is played from.
        if (played) played(move);
        board.makeMove(move);
    }
    return true;
}

// The game as the tools ended it: a mate, stalemate or third repetition on the board; the stop
// after the move limit (120 moves a side unless the game or the scorer names another); otherwise
// the side to move gave up, having seen itself mated. Files of earlier versions end a repetition
// one ply later, without the move that left it: the position before the last move stood three times.
Judgement judgeEnding(const PgnGame& game) {
    // The Result tag comes before the closing marker, and either one spares the replay. Past these
    // two lines only a game closed with "*" is judged by its moves; one without a marker was cut
    // off, and its last position proves nothing.
    if (const Outcome tagged = fromResult(game.result); tagged != Outcome::Unfinished) return {tagged, Ending::Result};
    if (const Outcome marked = fromResult(game.termination); marked != Outcome::Unfinished) return {marked, Ending::Result};
    if (game.termination != "*") return {Outcome::Unfinished, Ending::Unfinished};
    auto board = std::make_unique<Board>();
    // Not the tools' notation, or not a legal game.
    if (!playMoveText(game.moveText, *board, false)) return {Outcome::Unfinished, Ending::Unfinished};
    const int moveLimit = game.moveLimit > 0 ? game.moveLimit : GameMoveLimit;
    // Taken now, because unmakeMove below hands the turn to the other side while the final return
    // still means the side to move at the game's end.
    const int side = board->sideToMove;
    const Outcome sideLoses = side == White ? Outcome::BlackWins : Outcome::WhiteWins;
    const int onBoard = resultOnBoard(*board);
    if (onBoard == stalemate) return {Outcome::Draw, Ending::Stalemate};
    if (onBoard == drawByRepetition) return {Outcome::Draw, Ending::Repetition};
    // With the two draws gone, whatever is not inProgress counts as a mate of the side to move.
    // This stands before the move limit, so a mate on the last allowed ply remains a mate.
    if (onBoard != inProgress) return {sideLoses, Ending::Mate};
    // historyCount is in plies and the limit in moves a side: a limit of 120 is reached at 240.
    if (board->historyCount == 2 * moveLimit) return {Outcome::Draw, Ending::MoveLimit};
    if (board->historyCount > 0) {
        board->unmakeMove();
        if (drawnByRepetition(*board)) return {Outcome::Draw, Ending::Repetition};
    }
    return {sideLoses, Ending::Resignation};
}

Outcome judgeGame(const PgnGame& game) { return judgeEnding(game).outcome; }

// Gives one outcome per game in the file's order; scoreFiles relies on the matching indexes.
std::vector<Outcome> fileOutcomes(const PgnFile& file) {
    std::vector<Outcome> outcomes;
    const auto& games = file.games;
    for (std::size_t g = 0; g < games.size(); ++g) {
        Outcome outcome = judgeGame(games[g]);
        // The evolution plays a cut-off match again from its start: the next game is round 1
        // of the same member, and the attempt before it did not finish.
        if (g + 1 < games.size() && games[g + 1].round == "1" && fromResult(games[g].result) == Outcome::Unfinished) {
            // The colours change between the rounds, so a cut-off round 2 is compared through the
            // round 1 before it. With rounds 1, 2, 1 and the same White in the first and third
            // game, the second becomes Unfinished, where its moves alone could have passed for a
            // resignation.
            std::size_t start = g;
            if (games[g].round == "2" && g > 0 && games[g - 1].round == "1") start = g - 1;
            if (games[start].round == "1" && games[start].white == games[g + 1].white) outcome = Outcome::Unfinished;
        }
        outcomes.push_back(outcome);
    }
    return outcomes;
}

Scores scoreFiles(const std::vector<PgnFile>& files) {
    Scores scores;
    // An index, not a reference: a new player may move the others.
    const auto player = [&scores](const std::string& name) {
        for (std::size_t p = 0; p < scores.players.size(); ++p)
            if (scores.players[p].name == name) return p;
        scores.players.push_back({name});
        return scores.players.size() - 1;
    };
    for (std::size_t f = 0; f < files.size(); ++f) {
        const PgnFile& file = files[f];
        const std::vector<Outcome> outcomes = fileOutcomes(file);
        // A whole test run's file: its totals are what the engines decided, so they count.
        bool testRun = file.hasTotals;
        int judged[3] = {0, 0, 0};  // engine 1's wins, engine 2's, and the rest, as the moves tell
        // The first game with other names ends the loop and clears testRun, and the file is then
        // scored game by game like any other. A file with totals and no games stays a test run.
        for (std::size_t g = 0; g < file.games.size() && testRun; ++g) {
            const PgnGame& game = file.games[g];
            const bool engine1White = game.white == "Engine 1" && game.black == "Engine 2";
            testRun = engine1White || (game.white == "Engine 2" && game.black == "Engine 1");
            if (outcomes[g] == Outcome::WhiteWins) ++judged[engine1White ? 0 : 1];
            else if (outcomes[g] == Outcome::BlackWins) ++judged[engine1White ? 1 : 0];
            else ++judged[2];
        }
        if (testRun) {
            // The third count holds unfinished games along with the draws, so it is compared as
            // the rest, not as draws alone. A difference only adds a note and does not change the
            // score.
            if (judged[0] != file.totals[0] || judged[1] != file.totals[1] || judged[2] != file.totals[2]) {
                char note[200];
                std::snprintf(note, sizeof note,
                              "file %zu: its totals (%d, %d, %d) differ from what its moves show (%d, %d, %d); "
                              "the totals count",
                              f + 1, file.totals[0], file.totals[1], file.totals[2], judged[0], judged[1], judged[2]);
                scores.notes.emplace_back(note);
            }
            // Both look-ups come before the first reference is taken, since the second may add a
            // player and move the vector's contents. The game-by-game scoring below keeps the same
            // order.
            const std::size_t first = player("Engine 1");
            const std::size_t second = player("Engine 2");
            PlayerScore& engine1 = scores.players[first];
            PlayerScore& engine2 = scores.players[second];
            engine1.wins += file.totals[0];
            engine1.losses += file.totals[1];
            engine2.wins += file.totals[1];
            engine2.losses += file.totals[0];
            engine1.draws += file.totals[2];
            engine2.draws += file.totals[2];
            // The totals already cover this file's games; going on would count them twice.
            continue;
        }
        for (std::size_t g = 0; g < file.games.size(); ++g) {
            const std::size_t whiteIndex = player(file.games[g].white);
            const std::size_t blackIndex = player(file.games[g].black);
            PlayerScore& white = scores.players[whiteIndex];
            PlayerScore& black = scores.players[blackIndex];
            switch (outcomes[g]) {
            case Outcome::WhiteWins: ++white.wins, ++black.losses; break;
            case Outcome::BlackWins: ++black.wins, ++white.losses; break;
            case Outcome::Draw: ++white.draws, ++black.draws; break;
            // Entered for both players but only once in the overall count, which is therefore in
            // games.
            case Outcome::Unfinished: ++white.unfinished, ++black.unfinished, ++scores.unfinished; break;
            }
        }
    }
    return scores;
}

// Takes losses before draws, while pointsVariance takes draws before losses. For 60 wins, 40
// losses and no draws the score is 0.6 and the Elo 70.4, the margin about 0.096, the interval
// about 3 to 144 Elo, and the superiority about 0.977.
EloEstimate estimateElo(int wins, int losses, int draws) {
    EloEstimate estimate;
    const double games = wins + losses + draws;
    // The formula has no finite value at 0 or 1, and score plus or minus margin can pass either
    // end, so these become infinities, which scoreTable prints as "-inf" and "+inf".
    const auto elo = [](double score) {
        if (score <= 0) return -std::numeric_limits<double>::infinity();
        if (score >= 1) return std::numeric_limits<double>::infinity();
        return -400.0 * std::log10(1.0 / score - 1.0);
    };
    // NaN marks a figure that does not exist, and scoreTable shows it as "-". It also keeps the
    // division below from meeting zero games.
    if (games == 0) {
        estimate.elo = estimate.low = estimate.high = estimate.superiority = std::numeric_limits<double>::quiet_NaN();
        return estimate;
    }
    const double score = (wins + 0.5 * draws) / games;
    // The spread of one game's points, then of their mean; the interval stays around the games' own score.
    const double margin = 1.959963984540054 * std::sqrt(pointsVariance(wins, draws, losses) / games);
    estimate.score = score;
    estimate.elo = elo(score);
    estimate.low = elo(score - margin);
    estimate.high = elo(score + margin);
    // Only decided games count here: draws favour neither side, and draws alone would make this 0
    // / 0. Equal wins and losses give 0.5.
    estimate.superiority = wins + losses == 0
                               ? std::numeric_limits<double>::quiet_NaN()
                               : 0.5 * (1 + std::erf((wins - losses) / std::sqrt(2.0 * (wins + losses))));
    return estimate;
}

std::string scoreTable(const Scores& scores) {
    const std::vector<PlayerScore>& players = scores.players;
    const auto signedValue = [](double value) {
        char text[24];
        // NaN and infinity are caught before the formatting, so their text does not depend on the
        // C library.
        if (std::isnan(value)) return std::string("-");
        if (std::isinf(value)) return std::string(value > 0 ? "+inf" : "-inf");
        std::snprintf(text, sizeof text, "%+.1f", value + 0.0);  // no "-0.0" for an even score
        return std::string(text);
    };
    // The length of "player", the heading, so that short names do not push the columns out of
    // line.
    std::size_t width = 6;
    for (const PlayerScore& player : players) width = std::max(width, player.name.size());
    std::string table;
    char line[256];
    std::snprintf(line, sizeof line, "%-*s %6s %6s %6s %6s %7s %7s %18s %6s %5s\n", static_cast<int>(width), "player",
                  "games", "wins", "losses", "draws", "score", "Elo", "95% interval", "LOS", "*");
    table += line;
    for (const PlayerScore& player : players) {
        const EloEstimate estimate = estimateElo(player.wins, player.losses, player.draws);
        // Unfinished games are left out, as they are from the score and the Elo; they show only in
        // the "*" column.
        const int games = player.wins + player.losses + player.draws;
        const std::string interval = games == 0 ? "-" : signedValue(estimate.low) + " to " + signedValue(estimate.high);
        char score[16] = "-", superiority[16] = "-";
        if (games > 0) std::snprintf(score, sizeof score, "%.1f%%", 100 * estimate.score);
        // A player with draws alone has a score but no superiority, so this asks for NaN instead
        // of counting games.
        if (!std::isnan(estimate.superiority)) std::snprintf(superiority, sizeof superiority, "%.1f%%", 100 * estimate.superiority);
        std::snprintf(line, sizeof line, "%-*s %6d %6d %6d %6d %7s %7s %18s %6s %5d\n", static_cast<int>(width),
                      player.name.c_str(), games, player.wins, player.losses, player.draws, score,
                      signedValue(estimate.elo).c_str(), interval.c_str(), superiority, player.unfinished);
        table += line;
    }
    std::snprintf(line, sizeof line, "unfinished games (*), not counted above: %d\n", scores.unfinished);
    table += line;
    for (const std::string& note : scores.notes) table += "note: " + note + "\n";
    return table;
}

}  // namespace qev
