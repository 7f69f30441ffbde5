#pragma once
// The "--net FILE|none" option of the commands that build engines: the strong profile's network,
// the built-in one unless it is given, as qev's own --net.

#include <optional>
#include <string>

#include "tools/ToolArguments.h"

namespace qev {

class Engine;

void addNetworkOption(ToolArguments& arguments, std::string& choice);
// Gives the engine the chosen network (nothing to do for none chosen); the exit status after a
// message when the file is refused.
std::optional<int> applyNetworkOption(Engine& engine, const std::string& choice);

}  // namespace qev
