// The score of game files: per player the results and the Elo difference with its error.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/SprtArguments.h"
#include "tools/Tool.h"
#include "tuning/MatchScore.h"

namespace qev {

namespace {

constexpr const char* ScoreUsage = "score PGN... [--moves N] [--sprt ELO0 ELO1 [--alpha A] [--beta B]]";

int runScore(int argc, char** argv) {
    std::vector<PgnFile> files;
    SprtArguments sprt;
    int moveLimit = 0;
    std::vector<const char*> emptyFiles;
    for (int i = 0; i < argc; ++i) {
        const SprtOption read = readSprtOption(argc, argv, i, sprt);
        if (read == SprtOption::Bad) return ToolUsageError;
        if (read == SprtOption::Read) continue;
        if (std::string(argv[i]) == "--moves") {
            std::optional<long long> number;
            if (i + 1 < argc) number = parseInteger(argv[++i]);
            if (!number || *number < 1 || *number > 300) return usageError("--moves needs a number from 1 to 300");
            moveLimit = static_cast<int>(*number);
            continue;
        }
        if (argv[i][0] == '-' && argv[i][1] != '\0') return usageError("unknown option %s; usage: qev-tool %s", argv[i], ScoreUsage);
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
    if (files.empty()) return usageError("usage: qev-tool %s", ScoreUsage);
    // The games that name no limit of their own were stopped at this one.
    if (moveLimit > 0)
        for (PgnFile& file : files) setMoveLimit(file, moveLimit);
    if (!sprtArgumentsComplete(sprt)) return ToolUsageError;
    const Scores scores = scoreFiles(files);
    std::fputs(scoreTable(scores).c_str(), stdout);
    for (const char* name : emptyFiles) std::printf("note: \"%s\" is empty\n", name);
    // The ratio of the first player: engine 1 of a test, or White of the first game.
    if (sprt.test && !scores.players.empty()) {
        const PlayerScore& first = scores.players.front();
        std::printf("%s, for %s\n", sprtLine(*sprt.test, sprtState(*sprt.test, first.wins, first.draws, first.losses)).c_str(),
                    first.name.c_str());
    }
    return 0;
}

const ToolRegistration scoreRegistration{"score", ScoreUsage, &runScore};

}  // namespace

}  // namespace qev
