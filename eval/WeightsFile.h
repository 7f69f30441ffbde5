#pragma once
// The weights file: a tuned set as text, one "name value" line for each tunable weight, named
// as the fields are. The tuner writes it; the engine plays with it.

#include <string>
#include <string_view>

#include "eval/EvaluationParameters.h"

namespace qev {

std::string weightsText(const EvaluationParameters& weights);
// Reads every tunable weight from text into weights. Each of the 35 names must appear once,
// with an integer value inside its range; on any fault weights are left as they were and
// error says what and on which line.
bool readWeightsText(std::string_view text, EvaluationParameters& weights, std::string& error);

// The same for a file; an unreadable file is refused by name.
bool readWeightsFile(const std::string& path, EvaluationParameters& weights, std::string& error);
bool writeWeightsFile(const std::string& path, const EvaluationParameters& weights, std::string& error);

}  // namespace qev
