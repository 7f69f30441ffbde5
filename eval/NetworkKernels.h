#pragma once
// The network's inner loops over a first layer's neurons, in one set per instruction set: the
// scalar set, which defines the numbers, and where the processor has them AVX2 and AVX-512 sets
// that give exactly the same. All arithmetic is integer, so "the same" means bit for bit:
// the 16-bit sums wrap as the vector instructions do, and so does the 32-bit dot product.
//
// Every length is a multiple of KernelBlock; the arrays need no particular alignment.

#include <cstdint>

namespace qev {

// 32 neurons of 16 bits fill one AVX-512 register: the lengths the kernels take come in these.
inline constexpr int KernelBlock = 32;

struct NetworkKernels {
    const char* name;
    // accumulator += row
    void (*addRow)(std::int16_t* accumulator, const std::int16_t* row, int length);
    // after = before + added - removed: a move of one piece (a promotion too)
    void (*addSub)(std::int16_t* after, const std::int16_t* before, const std::int16_t* added,
                   const std::int16_t* removed, int length);
    // after = before + added - removed - taken: a capture
    void (*addSubSub)(std::int16_t* after, const std::int16_t* before, const std::int16_t* added,
                      const std::int16_t* removed, const std::int16_t* taken, int length);
    // after = before + added1 + added2 - removed1 - removed2: castling, king and rook
    void (*addAddSubSub)(std::int16_t* after, const std::int16_t* before, const std::int16_t* added1,
                         const std::int16_t* added2, const std::int16_t* removed1, const std::int16_t* removed2,
                         int length);
    // The sum over i of clamp(accumulator[i], 0, activationScale)^2 * weights[i], computed as the
    // clipped value times the low 16 bits of its product with the weight, summed modulo 2^32.
    // With activationScale at most 255 and the weights within maxOutputWeight that is the exact
    // sum; outside those bounds it is still defined, and still the same in every set.
    std::int32_t (*screluDot)(const std::int16_t* accumulator, const std::int16_t* weights, int length,
                              int activationScale);
};

const NetworkKernels& scalarKernels();

// The sets this processor runs, scalar first; chosen once, at the first call.
struct AvailableKernels {
    const NetworkKernels* sets[3];
    int count;
};
const AvailableKernels& availableKernels();

// The fastest set this processor runs: the last of availableKernels.
const NetworkKernels& bestKernels();

}  // namespace qev
