// The score of game files: per player the results and the Elo difference with its error.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/Tool.h"
#include "tools/ToolArguments.h"
#include "tuning/MatchScore.h"

namespace qev {

namespace {

int runScore(int argc, char** argv) {
    std::vector<std::string> names;
    ToolArguments arguments("score", "Prints per player the games, wins, losses, draws, score, Elo difference with its "
                            "95% interval, LOS and unfinished games.");
    arguments.operands("PGN", "game files with Result tags, or the tools' own Testing.pgn and Evolution.pgn", names);
    if (const auto status = arguments.parse(argc, argv)) return *status;
    std::vector<PgnFile> files;
    std::vector<std::string> emptyFiles;
    for (const std::string& name : names) {
        std::string text, reason;
        if (!readWholeFile(name.c_str(), text, reason)) return usageError("cannot read \"%s\": %s", name.c_str(), reason.c_str());
        files.push_back(readPgn(text));
        // An empty file is a run that wrote nothing yet; anything else without a game is not a game file.
        if (files.back().games.empty()) {
            if (text.find_first_not_of(" \t\r\n") != std::string::npos)
                return usageError("\"%s\" holds no game", name.c_str());
            emptyFiles.push_back(name);
        }
    }
    std::fputs(scoreTable(scoreFiles(files)).c_str(), stdout);
    for (const std::string& name : emptyFiles) std::printf("note: \"%s\" is empty\n", name.c_str());
    return 0;
}

const ToolRegistration scoreRegistration{"score", "score PGN...", &runScore};

}  // namespace

}  // namespace qev
