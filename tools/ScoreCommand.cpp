// The score of game files: per player the results and the Elo difference with its error.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/Tool.h"
#include "tuning/MatchScore.h"

namespace qev {

namespace {

int runScore(int argc, char** argv) {
    if (argc < 1) return usageError("usage: qev-tool score PGN...");
    std::vector<PgnFile> files;
    for (int i = 0; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) return usageError("cannot read \"%s\"", argv[i]);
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
