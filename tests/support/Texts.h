#pragma once
// Texts that several tests expect or build.

#include <sstream>
#include <string>
#include <vector>

namespace qev::testing {

// What qev prints before its first prompt.
inline const std::string Banner =
    "\nQEV Chess engine, \"Vexmoor\"\nversion 0.8 rev 4 KX, 21/5/07\n\n\"help\" displays a list of commands.\n\n";

// The lines of a text, without their newlines.
inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) result.push_back(line);
    return result;
}

// Knights out and back from the initial position: no irreversible ply, so the starting
// position recurs every four plies.
inline std::vector<std::string> knightShuffle(int plies) {
    const char* const cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::vector<std::string> moves;
    for (int ply = 0; ply < plies; ++ply) moves.emplace_back(cycle[ply % 4]);
    return moves;
}

}  // namespace qev::testing
