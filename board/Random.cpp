#include "board/Random.h"

namespace qev {

namespace {
// The classic linear congruential generator; 15 bits from its high half.
std::uint32_t state = 1;
}  // namespace

void seedRandom(std::uint32_t seed) { state = seed; }

int nextRandom() {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state / 65536u) % 32768u);
}

}  // namespace qev
