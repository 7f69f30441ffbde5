// Standard PGN of game files, on standard output.
#include <cstdio>
#include <string>

#include "tools/Tool.h"
#include "tuning/MatchScore.h"
#include "tuning/StandardPgn.h"

namespace qev {

namespace {

constexpr const char* PgnUsage = "pgn FILE... [--moves N]";

int runPgn(int argc, char** argv) {
    std::vector<PgnFile> files;
    int moveLimit = 0;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--moves") {
            std::optional<long long> number;
            if (i + 1 < argc) number = parseInteger(argv[++i]);
            if (!number || *number < 1 || *number > 300) return usageError("--moves needs a number from 1 to 300");
            moveLimit = static_cast<int>(*number);
            continue;
        }
        if (argument.size() > 1 && argument[0] == '-') return usageError("unknown option %s; usage: qev-tool %s", argv[i], PgnUsage);
        std::string text, reason;
        if (!readWholeFile(argv[i], text, reason)) return usageError("cannot read \"%s\": %s", argv[i], reason.c_str());
        files.push_back(readPgn(text));
    }
    if (files.empty()) return usageError("usage: qev-tool %s", PgnUsage);
    for (std::size_t f = 0; f < files.size(); ++f) {
        if (moveLimit > 0) setMoveLimit(files[f], moveLimit);
        if (f > 0 && !files[f].games.empty()) std::fputc('\n', stdout);
        std::fputs(standardPgn(files[f]).c_str(), stdout);
    }
    return 0;
}

const ToolRegistration pgnRegistration{"pgn", PgnUsage, &runPgn};

}  // namespace

}  // namespace qev
