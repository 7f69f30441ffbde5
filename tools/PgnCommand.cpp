// Standard PGN of game files, on standard output.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/Tool.h"
#include "tools/ToolArguments.h"
#include "tuning/MatchScore.h"
#include "tuning/StandardPgn.h"

namespace qev {

namespace {

int runPgn(int argc, char** argv) {
    std::vector<std::string> names;
    int moveLimit = 0;
    ToolArguments arguments("pgn", "Writes the games of game files as standard PGN on standard output: SAN moves, "
                            "the judged result and a Termination tag.");
    arguments.operands("FILE", "game files: the tools' own Testing.pgn, Evolution.pgn and the like", names);
    arguments.option("moves", "N",
                     "the move limit, 1 to 300, of the games that name none of their own (a MoveLimit tag)",
                     moveLimit, 1, 300);
    if (const auto status = arguments.parse(argc, argv)) return *status;
    std::vector<PgnFile> files;
    for (const std::string& name : names) {
        std::string text, reason;
        if (!readWholeFile(name.c_str(), text, reason)) return usageError("cannot read \"%s\": %s", name.c_str(), reason.c_str());
        files.push_back(readPgn(text));
    }
    for (std::size_t f = 0; f < files.size(); ++f) {
        if (moveLimit > 0) setMoveLimit(files[f], moveLimit);
        if (f > 0 && !files[f].games.empty()) std::fputc('\n', stdout);
        std::fputs(standardPgn(files[f]).c_str(), stdout);
    }
    return 0;
}

const ToolRegistration pgnRegistration{"pgn", "pgn FILE... [--moves N]", &runPgn};

}  // namespace

}  // namespace qev
