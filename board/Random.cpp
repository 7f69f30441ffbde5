#include "board/Random.h"

namespace qev {

namespace {
// The classic linear congruential generator; 15 bits from its high half.
std::uint32_t state = 1;
}  // namespace

void seedRandom(std::uint32_t seed) { state = seed; }

int nextRandom() { return nextRandom(state); }

std::uint32_t& processRandomState() { return state; }

}  // namespace qev
