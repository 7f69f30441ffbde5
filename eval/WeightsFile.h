#pragma once
// The weights file: a tuned set as text, one "name value" line for each tunable weight, named
// as the fields are. The tuner writes it; the engine plays with it.

#include <string>
#include <string_view>

#include "eval/EvaluationParameters.h"
#include "eval/TaperedWeights.h"

namespace qev {

std::string weightsText(const EvaluationParameters& weights);
// Reads every tunable weight from text into weights. Each of the 35 names must appear once,
// with an integer value inside its range; on any fault weights are left as they were and
// error says what and on which line.
bool readWeightsText(std::string_view text, EvaluationParameters& weights, std::string& error);

// The same for a file; an unreadable file is refused by name.
bool readWeightsFile(const std::string& path, EvaluationParameters& weights, std::string& error);
bool writeWeightsFile(const std::string& path, const EvaluationParameters& weights, std::string& error);

// The strong profile's tapered set: one "name middlegame endgame" line for each fitted weight
// (the material but the king, then the 35 tunable weights), with the same checks: every name
// once, both values integers inside the weight's range.
std::string taperedWeightsText(const TaperedWeights& weights);
bool readTaperedWeightsText(std::string_view text, TaperedWeights& weights, std::string& error);
bool readTaperedWeightsFile(const std::string& path, TaperedWeights& weights, std::string& error);
bool writeTaperedWeightsFile(const std::string& path, const TaperedWeights& weights, std::string& error);
// Whether the text is a tapered set: its first line that holds a weight has three fields.
bool isTaperedWeightsText(std::string_view text);
// A whole weights file (at most 1 MiB), or false and error naming it.
bool readWeightsFileText(const std::string& path, std::string& text, std::string& error);

}  // namespace qev
