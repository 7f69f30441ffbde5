// The score of game files: per player the results and the Elo difference with its error.
#include <cstdio>
#include <fstream>
#include <sstream>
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
    for (const std::string& name : names) {
        std::ifstream in(name, std::ios::binary);
        if (!in) return usageError("cannot read \"%s\"", name.c_str());
        std::ostringstream text;
        text << in.rdbuf();
        files.push_back(readPgn(text.str()));
    }
    std::fputs(scoreTable(scoreFiles(files)).c_str(), stdout);
    return 0;
}

const ToolRegistration scoreRegistration{"score", "score PGN...", &runScore};

}  // namespace

}  // namespace qev
