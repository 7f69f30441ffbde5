// The score of game files: per player the results and the Elo difference with its error.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tools/MoveLimitOptions.h"
#include "tools/SprtArguments.h"
#include "tools/Tool.h"
#include "tools/ToolArguments.h"
#include "tuning/MatchScore.h"

namespace qev {

std::optional<int> readGameFiles(const std::vector<std::string>& names, int moveLimit, std::vector<PgnFile>& files,
                                 std::vector<std::string>& emptyFiles) {
    for (const std::string& name : names) {
        std::string text, reason;
        if (!readWholeFile(name.c_str(), text, reason)) return usageError("cannot read \"%s\": %s", name.c_str(), reason.c_str());
        files.push_back(readPgn(text));
        // An empty file is a run that wrote nothing yet; anything else without a game is not a game file.
        if (files.back().games.empty()) {
            if (text.find_first_not_of(" \t\r\n") != std::string::npos) return usageError("\"%s\" holds no game", name.c_str());
            emptyFiles.push_back(name);
        }
        // The games that name no limit of their own were stopped at this one.
        if (moveLimit > 0) setMoveLimit(files.back(), moveLimit);
    }
    return std::nullopt;
}

namespace {

int runScore(int argc, char** argv) {
    std::vector<std::string> names;
    int moveLimit = 0;
    SprtArguments sprtArguments;
    ToolArguments arguments("score", "Prints per player the games, wins, losses, draws, score, Elo difference with its "
                            "95% interval, LOS and unfinished games.");
    arguments.operands("PGN", "game files with Result tags, or the tools' own Testing.pgn and Evolution.pgn", names);
    addReadMoveLimitOption(arguments, moveLimit);
    addSprtOptions(arguments, sprtArguments,
                   "prints the sequential test's ratio for the first player: ELO1 (H1) or ELO0 (H0) stronger");
    if (const auto status = arguments.parse(argc, argv)) return *status;
    std::optional<SprtTest> sprt;
    if (const auto status = finishSprtArguments(arguments, sprtArguments, sprt)) return *status;
    std::vector<PgnFile> files;
    std::vector<std::string> emptyFiles;
    if (const auto status = readGameFiles(names, moveLimit, files, emptyFiles)) return *status;
    const Scores scores = scoreFiles(files);
    std::fputs(scoreTable(scores).c_str(), stdout);
    for (const std::string& name : emptyFiles) std::printf("note: \"%s\" is empty\n", name.c_str());
    // The ratio of the first player: engine 1 of a test, or White of the first game.
    if (sprt && !scores.players.empty()) {
        const PlayerScore& first = scores.players.front();
        std::printf("%s, for %s\n", sprtLine(*sprt, sprtState(*sprt, first.wins, first.draws, first.losses)).c_str(),
                    first.name.c_str());
    }
    return 0;
}

const ToolRegistration scoreRegistration{"score", "score PGN... [--moves N] [--sprt ELO0 ELO1] [--alpha A] [--beta B]",
    "each player's games, score and Elo with its interval, from game files",
                                         &runScore};

}  // namespace

}  // namespace qev
