#pragma once
// Labelled position files: a position a line, "FEN LABEL", the FEN of six fields and the label
// White's expected score from 0 to 1. Lines starting with '#' and empty lines are skipped. The
// tuner fits on them without replaying games; label gives them a stronger engine's judgement.

#include <string>
#include <string_view>
#include <vector>

#include "tuning/TuningPositions.h"

namespace qev {

struct LabelledPosition {
    std::string fen;  // the six fields, one blank apart
    double label;     // White's expected score, 0 to 1
    int line = 0;     // of its file, for messages
};

// The positions of a labelled file's text; false at the first bad line, with an error naming
// the file and the line: "NAME:LINE: reason".
bool parseLabelledPositions(std::string_view text, const std::string& name, std::vector<LabelledPosition>& positions,
                            std::string& error);
// The same for a file on disk; the error also tells a file that cannot be read.
bool readLabelledFile(const std::string& path, std::vector<LabelledPosition>& positions, std::string& error);

// "FEN LABEL\n", the label rounded to four decimals and written without trailing zeros.
std::string labelledLine(std::string_view fen, double label);

// The plies played before a FEN's position, by its fullmove number and side to move; 0 when
// the FEN has no counters.
int fenPlies(std::string_view fen);
// What the tuner reads of positions read by parseLabelledPositions (their FENs are known good).
std::vector<TuningPosition> tuningPositions(const std::vector<LabelledPosition>& positions);

}  // namespace qev
