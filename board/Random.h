#pragma once
// The process-wide pseudo-random generator: seedable, values 0..32767.
// One stream serves the board's keys, the move ordering's tie-breaks and the tuning tools.

#include <cstdint>

namespace qev {

inline constexpr int RandomMax = 32767;

void seedRandom(std::uint32_t seed);
int nextRandom();  // 0..RandomMax

}  // namespace qev
