/*
 * Implements the five accumulator operations in plain C++, in AVX2 and in AVX-512, each version
 * gathered in a constant table of function pointers. availableKernels asks the processor once
 * which tables it can run, and bestKernels returns the last of them. Network calls through the
 * table: addRow builds an accumulator, the three add-and-subtract kernels follow a move, and
 * screluDot reads one half of the score. For equal inputs the sets must agree to the bit, wrapping
 * included, so a change of arithmetic in one belongs in the others too.
 */
#include "eval/NetworkKernels.h"

#include <algorithm>
#include <cassert>

// The vector sets are compiled for their instruction sets function by function, so the program
// itself stays baseline x86-64 and runs them only where the processor says it can. Elsewhere,
// and with other compilers, the scalar set is all there is.
#if defined(__x86_64__) && defined(__GNUC__)
#define QEV_X86_KERNELS 1
#include <immintrin.h>
#else
#define QEV_X86_KERNELS 0
#endif

namespace qev {

namespace {

// Narrowing to 16 bits is modulo 2^16, as the vector instructions wrap.
std::int16_t wrapped(int value) { return static_cast<std::int16_t>(value); }

// Works in place, unlike the add-and-subtract kernels, which read one accumulator and write
// another. The addition is done in int and then narrowed, so 32767 + 1 becomes -32768.
void scalarAddRow(std::int16_t* accumulator, const std::int16_t* row, int length) {
    assert(length % KernelBlock == 0);
    for (int i = 0; i < length; ++i) accumulator[i] = wrapped(accumulator[i] + row[i]);
}

// Only the final value has to fit 16 bits. For 32000 + 1000 - 900 the middle step is 33000, which
// a 16-bit lane holds as -32536; subtracting 900 wraps it back to 32100, the same result as here.
void scalarAddSub(std::int16_t* after, const std::int16_t* before, const std::int16_t* added,
                  const std::int16_t* removed, int length) {
    assert(length % KernelBlock == 0);
    for (int i = 0; i < length; ++i) after[i] = wrapped(before[i] + added[i] - removed[i]);
}

// For a capture: one row comes in, and the mover's old row and the victim's go out.
void scalarAddSubSub(std::int16_t* after, const std::int16_t* before, const std::int16_t* added,
                     const std::int16_t* removed, const std::int16_t* taken, int length) {
    assert(length % KernelBlock == 0);
    for (int i = 0; i < length; ++i) after[i] = wrapped(before[i] + added[i] - removed[i] - taken[i]);
}

// For castling: both added rows come before both removed ones. The pointers share one type, so the
// compiler does not notice arguments in the wrong order.
void scalarAddAddSubSub(std::int16_t* after, const std::int16_t* before, const std::int16_t* added1,
                        const std::int16_t* added2, const std::int16_t* removed1, const std::int16_t* removed2,
                        int length) {
    assert(length % KernelBlock == 0);
    for (int i = 0; i < length; ++i)
        after[i] = wrapped(before[i] + added1[i] + added2[i] - removed1[i] - removed2[i]);
}

// A value is clipped to 0..activationScale, multiplied by its weight, then by itself again. With a
// scale of 255, a value of 300 and a weight of 10 give 255 * 10 * 255 = 650250; a negative value
// adds nothing.
std::int32_t scalarScreluDot(const std::int16_t* accumulator, const std::int16_t* weights, int length,
                             int activationScale) {
    // The vector sets hold the scale in a signed 16-bit lane, hence the upper limit of 32767.
    assert(length % KernelBlock == 0 && activationScale >= 0 && activationScale <= 32767);
    // Unsigned, so the sum wraps as the vector lanes' additions do.
    std::uint32_t sum = 0;
    for (int i = 0; i < length; ++i) {
        const int clipped = std::clamp<int>(accumulator[i], 0, activationScale);
        // Narrowed to match the vector multiply, which keeps the low 16 bits: 255 * 129 = 32895
        // would become -32641. Weights within maxOutputWeight do not reach that point, as 255 *
        // 128 = 32640.
        const std::int16_t product = wrapped(clipped * weights[i]);
        // A 16-bit product times a clipped value of at most 32767 fits an int, so only the running
        // sum can wrap.
        sum += static_cast<std::uint32_t>(product * clipped);
    }
    return static_cast<std::int32_t>(sum);
}

// The tables are constants that live as long as the program, so pointers to them can be kept
// freely.
constexpr NetworkKernels ScalarSet = {"scalar",        &scalarAddRow,       &scalarAddSub, &scalarAddSubSub,
                                      &scalarAddAddSubSub, &scalarScreluDot};

#if QEV_X86_KERNELS

// Goes on the small helpers as well as the kernels: the intrinsics compile only in a function that
// has the instruction set enabled.
#define QEV_AVX2 __attribute__((target("avx2")))

// The unaligned forms accept any address, so the kernels do not rely on the alignment of the
// caller's arrays.
QEV_AVX2 __m256i load256(const std::int16_t* from) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)); }
QEV_AVX2 void store256(std::int16_t* to, __m256i value) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), value); }

// Takes 16 values a step and has no loop for a remainder, so a length that is not a multiple of 16
// would read and write past the end.
QEV_AVX2 void avx2AddRow(std::int16_t* accumulator, const std::int16_t* row, int length) {
    for (int i = 0; i < length; i += 16) store256(accumulator + i, _mm256_add_epi16(load256(accumulator + i), load256(row + i)));
}

QEV_AVX2 void avx2AddSub(std::int16_t* after, const std::int16_t* before, const std::int16_t* added,
                         const std::int16_t* removed, int length) {
    for (int i = 0; i < length; i += 16) {
        // This addition wraps. A saturating one would clamp a middle step such as 33000 to 32767
        // and lose the exact result.
        const __m256i sum = _mm256_add_epi16(load256(before + i), load256(added + i));
        store256(after + i, _mm256_sub_epi16(sum, load256(removed + i)));
    }
}

QEV_AVX2 void avx2AddSubSub(std::int16_t* after, const std::int16_t* before, const std::int16_t* added,
                            const std::int16_t* removed, const std::int16_t* taken, int length) {
    for (int i = 0; i < length; i += 16) {
        const __m256i sum = _mm256_add_epi16(load256(before + i), load256(added + i));
        // Summing the two outgoing rows first and subtracting once gives the scalar result, since
        // the order of additions does not matter modulo 2^16.
        const __m256i gone = _mm256_add_epi16(load256(removed + i), load256(taken + i));
        store256(after + i, _mm256_sub_epi16(sum, gone));
    }
}

QEV_AVX2 void avx2AddAddSubSub(std::int16_t* after, const std::int16_t* before, const std::int16_t* added1,
                               const std::int16_t* added2, const std::int16_t* removed1, const std::int16_t* removed2,
                               int length) {
    for (int i = 0; i < length; i += 16) {
        const __m256i sum = _mm256_add_epi16(load256(before + i), _mm256_add_epi16(load256(added1 + i), load256(added2 + i)));
        const __m256i gone = _mm256_add_epi16(load256(removed1 + i), load256(removed2 + i));
        store256(after + i, _mm256_sub_epi16(sum, gone));
    }
}

// Folds eight lanes in three steps. Lanes 1 to 8 become 6, 8, 10, 12 when the upper half is added
// to the lower; adding them with their halves swapped gives 16, 20, 16, 20; adding swapped
// neighbours leaves 36 in the lowest lane.
QEV_AVX2 std::int32_t sumOfLanes(__m256i lanes) {
    __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
    return _mm_cvtsi128_si32(sum);
}

// The clipped value times the weight fits 16 bits (mullo), and that times the clipped value
// again, summed in pairs, fits 32 (madd): the square never needs a 32-bit multiply.
QEV_AVX2 std::int32_t avx2ScreluDot(const std::int16_t* accumulator, const std::int16_t* weights, int length,
                                    int activationScale) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ceiling = _mm256_set1_epi16(static_cast<std::int16_t>(activationScale));
    __m256i sum = _mm256_setzero_si256();
    for (int i = 0; i < length; i += 16) {
        // Raising to zero first and lowering to the ceiling second is the scalar clamp, done with
        // signed comparisons.
        const __m256i clipped = _mm256_min_epi16(_mm256_max_epi16(load256(accumulator + i), zero), ceiling);
        const __m256i product = _mm256_mullo_epi16(clipped, load256(weights + i));
        // madd multiplies 16 pairs and adds neighbours, leaving eight 32-bit lanes to add to the
        // running sum.
        sum = _mm256_add_epi32(sum, _mm256_madd_epi16(product, clipped));
    }
    return sumOfLanes(sum);
}

constexpr NetworkKernels Avx2Set = {"avx2",          &avx2AddRow,       &avx2AddSub, &avx2AddSubSub,
                                    &avx2AddAddSubSub, &avx2ScreluDot};

// The 16-bit operations need avx512bw, the loads, stores and 32-bit additions avx512f.
// availableKernels must test for the same two.
#define QEV_AVX512 __attribute__((target("avx512bw,avx512f")))

QEV_AVX512 __m512i load512(const std::int16_t* from) { return _mm512_loadu_si512(from); }
QEV_AVX512 void store512(std::int16_t* to, __m512i value) { _mm512_storeu_si512(to, value); }

// Takes 32 values a step, so a layer of 256 neurons needs 8 steps and one of 32 a single step.
// Here too there is no loop for a remainder.
QEV_AVX512 void avx512AddRow(std::int16_t* accumulator, const std::int16_t* row, int length) {
    for (int i = 0; i < length; i += 32) store512(accumulator + i, _mm512_add_epi16(load512(accumulator + i), load512(row + i)));
}

QEV_AVX512 void avx512AddSub(std::int16_t* after, const std::int16_t* before, const std::int16_t* added,
                             const std::int16_t* removed, int length) {
    for (int i = 0; i < length; i += 32) {
        const __m512i sum = _mm512_add_epi16(load512(before + i), load512(added + i));
        store512(after + i, _mm512_sub_epi16(sum, load512(removed + i)));
    }
}

QEV_AVX512 void avx512AddSubSub(std::int16_t* after, const std::int16_t* before, const std::int16_t* added,
                                const std::int16_t* removed, const std::int16_t* taken, int length) {
    for (int i = 0; i < length; i += 32) {
        const __m512i sum = _mm512_add_epi16(load512(before + i), load512(added + i));
        // The outgoing rows are joined before the subtraction, as in the AVX2 version, with the
        // same wrapped result.
        const __m512i gone = _mm512_add_epi16(load512(removed + i), load512(taken + i));
        store512(after + i, _mm512_sub_epi16(sum, gone));
    }
}

QEV_AVX512 void avx512AddAddSubSub(std::int16_t* after, const std::int16_t* before, const std::int16_t* added1,
                                   const std::int16_t* added2, const std::int16_t* removed1,
                                   const std::int16_t* removed2, int length) {
    for (int i = 0; i < length; i += 32) {
        const __m512i sum =
            _mm512_add_epi16(load512(before + i), _mm512_add_epi16(load512(added1 + i), load512(added2 + i)));
        const __m512i gone = _mm512_add_epi16(load512(removed1 + i), load512(removed2 + i));
        store512(after + i, _mm512_sub_epi16(sum, gone));
    }
}

QEV_AVX512 std::int32_t avx512ScreluDot(const std::int16_t* accumulator, const std::int16_t* weights, int length,
                                        int activationScale) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i ceiling = _mm512_set1_epi16(static_cast<std::int16_t>(activationScale));
    __m512i sum = _mm512_setzero_si512();
    for (int i = 0; i < length; i += 32) {
        const __m512i clipped = _mm512_min_epi16(_mm512_max_epi16(load512(accumulator + i), zero), ceiling);
        const __m512i product = _mm512_mullo_epi16(clipped, load512(weights + i));
        // Each step leaves sixteen 32-bit lanes, each the sum of two neighbouring products.
        sum = _mm512_add_epi32(sum, _mm512_madd_epi16(product, clipped));
    }
    // Summed unsigned, so the lanes wrap as the scalar sum does.
    std::uint32_t lanes[16];
    // The unaligned store suits a plain local array, which has no 64-byte alignment.
    _mm512_storeu_si512(lanes, sum);
    std::uint32_t total = 0;
    for (const std::uint32_t lane : lanes) total += lane;
    return static_cast<std::int32_t>(total);
}

constexpr NetworkKernels Avx512Set = {"avx512",          &avx512AddRow,       &avx512AddSub, &avx512AddSubSub,
                                      &avx512AddAddSubSub, &avx512ScreluDot};

#endif

}  // namespace

const NetworkKernels& scalarKernels() { return ScalarSet; }

// The processor is asked at the first call only; later calls return the same list.
const AvailableKernels& availableKernels() {
    static const AvailableKernels available = [] {
        // The scalar set runs on any processor, so it comes first and count starts at 1; entries
        // from count on stay null. Sets are appended from narrowest to widest, an order
        // bestKernels relies on.
        AvailableKernels found{{&ScalarSet, nullptr, nullptr}, 1};
#if QEV_X86_KERNELS
        // Needed before the queries below if this is reached from code that runs ahead of the
        // program's constructors; calling it again does no harm.
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2")) found.sets[found.count++] = &Avx2Set;
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) found.sets[found.count++] = &Avx512Set;
#endif
        return found;
    }();
    return available;
}

// count is at least 1, so the index is valid. With AVX2 but no AVX-512, count is 2 and sets[1] is
// the AVX2 set.
const NetworkKernels& bestKernels() {
    const AvailableKernels& available = availableKernels();
    return *available.sets[available.count - 1];
}

}  // namespace qev
