#pragma once
// Labels from a stronger engine's judgement: each position searched to a node count by UCI
// engines, several at once, and labelled with White's expected score from the engine's score.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tuning/LabelledPositions.h"

namespace qev {

// What an info line says of the position, from the side to move.
struct EngineJudgement {
    bool mate = false;
    int score = 0;  // centipawns, or moves to mate: negative or 0 when the side to move is mated
    bool hasWdl = false;
    int wins = 0, draws = 0, losses = 0;  // per mille
};

// The judgement of an info line; none when the line carries no score.
std::optional<EngineJudgement> readJudgement(std::string_view infoLine);
// White's expected score, 0 to 1: (W + D/2) / 1000 from the wdl when there is one and useWdl;
// otherwise the logistic 1 / (1 + 10^(-cp/400)) of the score, and 1 or 0 for a mate.
double whiteScore(const EngineJudgement& judgement, int sideToMove, bool useWdl);

struct LabelOptions {
    std::string engine;  // a shell command line
    int nodes = 5000;
    int jobs = 1;
    bool useWdl = true;
    int timeoutSeconds = 60;  // for each answer, the handshake's included
    std::string source;       // the positions' file, for messages
    // Called on the calling thread as positions are labelled, with the count done.
    std::function<void(int done)> progress;
};

struct LabelRun {
    std::string error;  // empty when every position was labelled
    bool stopped = false;  // by SIGINT or SIGTERM
    int fromWdl = 0;    // labels from a wdl, the rest from the score
};

// Labels every position in place: jobs engines, each with the next position not yet handed out,
// each position searched after "ucinewgame" so that its label does not depend on the positions
// its engine saw before. Stops at the first failure, and once stopSignal is set.
LabelRun labelPositions(std::vector<LabelledPosition>& positions, const LabelOptions& options);

}  // namespace qev
