// The score of game files: per player the results and the Elo difference with its error.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/Tool.h"
#include "tuning/MatchScore.h"

namespace qev {

namespace {

int runScore(int argc, char** argv) {
    if (argc < 1) return usageError("usage: qev-tool score PGN...");
    std::vector<PgnFile> files;
    std::vector<const char*> emptyFiles;
    for (int i = 0; i < argc; ++i) {
        std::string text, reason;
        if (!readWholeFile(argv[i], text, reason)) return usageError("cannot read \"%s\": %s", argv[i], reason.c_str());
        files.push_back(readPgn(text));
        // An empty file is a run that wrote nothing yet; anything else without a game is not a game file.
        if (files.back().games.empty()) {
            if (text.find_first_not_of(" \t\r\n") != std::string::npos)
                return usageError("\"%s\" holds no game", argv[i]);
            emptyFiles.push_back(argv[i]);
        }
    }
    std::fputs(scoreTable(scoreFiles(files)).c_str(), stdout);
    for (const char* name : emptyFiles) std::printf("note: \"%s\" is empty\n", name);
    return 0;
}

const ToolRegistration scoreRegistration{"score", "score PGN...", &runScore};

}  // namespace

}  // namespace qev
