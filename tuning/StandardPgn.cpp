/*
 * Rewrites parsed game files as standard PGN. For each game standardPgn takes the judged outcome
 * and ending, copies the tags with the result replaced, and has sanTokens replay the moves on a
 * board to name them in SAN. appendWrapped then lays out those tokens, with the result as the last
 * one.
 */
#include "tuning/StandardPgn.h"

#include <memory>

#include "board/Board.h"
#include "board/San.h"

namespace qev {

namespace {

// Export lines stay well under the 255 characters PGN allows.
constexpr std::size_t LineWidth = 79;

// PGN tag values stand in double quotes, so a quote or backslash inside one needs a backslash
// before it.
std::string escaped(const std::string& value) {
    std::string text;
    for (const char c : value) {
        if (c == '"' || c == '\\') text += '\\';
        text += c;
    }
    return text;
}

}  // namespace

std::vector<std::string> sanTokens(const std::string& moveText) {
    auto board = std::make_unique<Board>();
    std::vector<std::string> tokens;
    const bool readable = playMoveText(moveText, *board, true, [&](const Move& move) {
        // A move number stays on the line of its move.
        const std::string san = moveToSan(*board, move);
        // Two half-moves make one move number: historyCount 4 with White to move gives 4 / 2 + 1 =
        // 3, hence "3. ".
        if (board->sideToMove == White) tokens.push_back(std::to_string(board->historyCount / 2 + 1) + ". " + san);
        else tokens.push_back(tokens.empty() ? "1... " + san : san);
    });
    // A partial list would pass for a shorter game, so an unplayable move discards the tokens
    // already made.
    if (!readable) tokens.clear();
    return tokens;
}

void appendWrapped(std::string& text, const std::vector<std::string>& tokens) {
    std::size_t lineLength = 0;
    for (const std::string& token : tokens) {
        // The 1 counts the joining space: after 75 characters a token of 3 still fits, at 79, and
        // one of 4 starts a new line. A token longer than the width is not split.
        if (lineLength > 0 && lineLength + 1 + token.size() > LineWidth) {
            text += '\n';
            lineLength = 0;
        } else if (lineLength > 0) {
            text += ' ';
            ++lineLength;
        }
        text += token;
        lineLength += token.size();
    }
    text += '\n';
}

const char* terminationText(Ending ending) {
    switch (ending) {
    case Ending::Result: return "normal";
    case Ending::Mate: return "mate";
    case Ending::Stalemate: return "stalemate";
    case Ending::Repetition: return "repetition";
    case Ending::Resignation: return "resignation";
    case Ending::MoveLimit: return "move limit";
    case Ending::Unfinished: break;
    }
    return "unterminated";
}

std::string standardPgn(const PgnFile& file) {
    const std::vector<Outcome> outcomes = fileOutcomes(file);
    std::string text;
    for (std::size_t g = 0; g < file.games.size(); ++g) {
        const PgnGame& game = file.games[g];
        // The file may show a game cut off that its moves alone would judge.
        const Ending ending = outcomes[g] == Outcome::Unfinished ? Ending::Unfinished : judgeEnding(game).ending;
        const char* result = resultToken(outcomes[g]);
        if (g > 0) text += '\n';
        bool resultWritten = false;
        for (const auto& [name, value] : game.tags) {
            // Termination is written afresh below, so a copied one would stand twice; MoveLimit is
            // left out of the export.
            if (name == "Termination" || name == "MoveLimit") continue;
            const bool isResult = name == "Result";
            // The first Result tag keeps its place with the judged result as its value; repeats
            // are dropped.
            if (isResult && resultWritten) continue;
            resultWritten = resultWritten || isResult;
            text += "[" + name + " \"" + (isResult ? std::string(result) : escaped(value)) + "\"]\n";
        }
        if (!resultWritten) text += std::string("[Result \"") + result + "\"]\n";
        text += std::string("[Termination \"") + terminationText(ending) + "\"]\n\n";
        std::vector<std::string> tokens = sanTokens(game.moveText);
        // Move text that could not be replayed goes in whole as one token, so its own spacing and
        // line breaks stay.
        if (tokens.empty() && !game.moveText.empty()) tokens.push_back(game.moveText);
        // PGN ends each game's moves with the result, so a game without moves still gets this
        // token.
        tokens.emplace_back(result);
        appendWrapped(text, tokens);
    }
    return text;
}

}  // namespace qev
