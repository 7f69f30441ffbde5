// Standard PGN of game files, on standard output.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/MoveLimitOptions.h"
#include "tools/Tool.h"
#include "tools/ToolArguments.h"
#include "tuning/MatchScore.h"
#include "tuning/StandardPgn.h"

namespace qev {

namespace {

int runPgn(int argc, char** argv) {
    std::vector<std::string> names;
    // Stays 0 unless --moves is given, and is passed to readGameFiles for the games that name no
    // limit.
    int moveLimit = 0;
    ToolArguments arguments("pgn", "Writes the games of game files as standard PGN on standard output: SAN moves, "
                            "the judged result and a Termination tag.");
    arguments.operands("FILE", "game files: the tools' own Testing.pgn, Evolution.pgn and the like", names);
    addReadMoveLimitOption(arguments, moveLimit);
    if (const auto status = arguments.parse(argc, argv)) return *status;
    std::vector<PgnFile> files;
    std::vector<std::string> emptyFiles;  // they add nothing to the output
    // All files are read before the first game is printed, so a status returned here leaves
    // standard output without a partial PGN.
    if (const auto status = readGameFiles(names, moveLimit, files, emptyFiles)) return *status;
    for (std::size_t f = 0; f < files.size(); ++f) {
        // Separates a file's games from those of the file before it; a file without games gets no
        // separator.
        if (f > 0 && !files[f].games.empty()) std::fputc('\n', stdout);
        std::fputs(standardPgn(files[f]).c_str(), stdout);
    }
    return 0;
}

// FILE... marks an operand that can be repeated; runPgn collects the names in order.
const ToolRegistration pgnRegistration{"pgn", "pgn FILE... [--moves N]",
    "game files as standard PGN with SAN moves, results and a Termination tag", &runPgn};

}  // namespace

}  // namespace qev
