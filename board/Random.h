#pragma once
// The process-wide pseudo-random generator: seedable, values 0..32767.
// One stream serves the board's keys, the move ordering's tie-breaks and the tuning tools.

#include <cstdint>

namespace qev {

inline constexpr int RandomMax = 32767;

void seedRandom(std::uint32_t seed);
int nextRandom();  // 0..RandomMax

// The same generator on a stream of its own: a search thread other than the main one
// draws its tie-breaks here, so the process-wide stream stays as one thread leaves it.
inline int nextRandom(std::uint32_t& state) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state / 65536u) % 32768u);
}
// The process-wide stream's state, for the search that draws from it.
std::uint32_t& processRandomState();

}  // namespace qev
