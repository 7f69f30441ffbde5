#pragma once
// Where a run's games start: openings read from a PGN file, each played once with each colour,
// and random plies after them. Engines without a random element of their own would otherwise
// play the same game again and again.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qev {

// Random plies a game may start with, after its opening.
inline constexpr int MaxRandomPlies = 40;

struct GameStarts {
    std::vector<std::vector<std::string>> openings;  // coordinate moves, in the file's order
    int firstOpening = 1;                            // the opening of the first pair, from 1
    int randomPlies = 0;
};

// The games of a PGN file as openings, their moves in SAN or coordinates from the initial
// position. False with a message naming the file and the opening's number at the first that
// cannot be played, and for a file without any.
bool readOpenings(std::string_view text, const std::string& fileName, std::vector<std::vector<std::string>>& openings,
                  std::string& error);

// The start moves of pair (1, 2, ...): opening ((firstOpening - 1 + pair - 1) mod count) + 1,
// then the random plies, uniform among the legal moves, drawn from a stream of the seed and the
// pair alone. A ply that would leave no legal move is not made, and the plies stop there.
std::vector<std::string> pairStartMoves(const GameStarts& starts, int pair, std::uint32_t seed);

// The plies of the longest start the games may have.
int longestStart(const GameStarts& starts);

}  // namespace qev
