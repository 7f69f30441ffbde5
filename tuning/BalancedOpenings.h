#pragma once
// Opening lines for test and tuning games, made by the strong search: random lines from the
// initial position, each ply chosen among the moves a shallow search scores near the best, kept
// when a deeper search scores the last position near even. Every search is limited by depth
// alone and starts from a state of its own, so a line depends on the seed and its number only,
// and a run gives the same lines on any number of threads.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qev {

class Board;

struct OpeningRules {
    int plies = 8;
    // Each ply: a search of every move to choiceDepth, then a move drawn uniformly among those
    // scored within choiceMargin centipawns of the best.
    int choiceDepth = 8;
    int choiceMargin = 20;
    // The check of the last position: the search "qev-tool search depth FEN --search strong --net none"
    // makes, kept when its score is at most margin centipawns from even.
    int depth = 12;
    int margin = 50;
};

struct OpeningLine {
    std::vector<std::string> moves;  // coordinate moves from the initial position
    std::string fen;                 // the last position, without the move counters
    int score = 0;                   // the check's, in centipawns for White
    bool ended = false;              // a ply ended the game (mate, stalemate, repetition): no line
    bool operator==(const OpeningLine&) const = default;
};

// Candidate number (from 1) of a seed, drawn on boards with the keys of keys: its moves, and its
// check unless it ended. Draws nothing from the process-wide generator.
OpeningLine candidateLine(const OpeningRules& rules, std::uint32_t seed, int number, const Board& keys);

struct OpeningsRun {
    std::vector<OpeningLine> lines;  // those kept, in the order of their numbers
    int candidates = 0;              // judged: up to the last line kept, or every one when short
    int outsideMargin = 0, repeated = 0, ended = 0;
};

// The first count lines kept of candidates 1, 2, ..., on jobs threads: those that did not end,
// whose check is within the margin, and whose last position no line kept before reached. Short
// of count after maxCandidates, it gives what it kept. progress is told each line kept, from
// whichever thread judged it, one call at a time.
OpeningsRun balancedOpenings(int count, const OpeningRules& rules, std::uint32_t seed, int jobs, int maxCandidates,
                             const std::function<void(int kept)>& progress = {});

// The lines as PGN games "Opening 1", "Opening 2", ... with SAN moves and the check's score
// and depth as a comment, which the openings reader passes over.
std::string openingsPgn(const std::vector<OpeningLine>& lines, int depth);

}  // namespace qev
