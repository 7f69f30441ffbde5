#pragma once
// splitmix64: values fixed by the seed on every compiler and library (the standard
// distributions are not), so a seed makes the same network, tuning run or level choice everywhere.

#include <cstdint>

namespace qev {

class SplitMix {
public:
    explicit SplitMix(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // 0 to bound - 1, by the high half of a 128-bit product: no division, a negligible bias.
    std::uint64_t below(std::uint64_t bound) {
        return static_cast<std::uint64_t>((static_cast<unsigned __int128>(next()) * bound) >> 64);
    }
    // Uniform in [-1, 1), from 24 bits: exactly representable in float.
    float symmetric() { return static_cast<float>(static_cast<std::int64_t>(next() >> 40) - (1 << 23)) / (1 << 23); }

private:
    std::uint64_t state_;
};

}  // namespace qev
