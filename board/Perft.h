#pragma once

#include <cstdint>

namespace qev {

class Board;

// Number of leaf nodes of the legal move tree to the given depth.
std::uint64_t perft(Board& board, int depth);

}  // namespace qev
