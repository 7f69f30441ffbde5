/*
 * Binds --net to a caller's string and, once that is parsed, loads the choice into an engine.
 */
#include "tools/NetworkOption.h"

#include "frontend/Engine.h"
#include "tools/Tool.h"

namespace qev {

void addNetworkOption(ToolArguments& arguments, std::string& choice) {
    arguments.option("net", "FILE|none",
                     "the strong search's network: a network file, or none for the hand-made evaluation (default: "
                     "the built-in network, where the build has one)",
                     choice);
}

std::optional<int> applyNetworkOption(Engine& engine, const std::string& choice) {
    std::string error;
    // An empty choice skips the load, so the engine keeps the network it has.
    if (!choice.empty() && !engine.loadNetwork(choice, error)) return usageError("%s", error.c_str());
    return std::nullopt;
}

}  // namespace qev
