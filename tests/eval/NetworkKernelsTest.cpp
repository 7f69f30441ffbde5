// Every kernel set this processor runs gives the scalar set's numbers, bit for bit, on seeded
// random rows that include the 16-bit extremes; and the scalar dot product is the exact sum
// wherever the reader's bounds hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "eval/NetworkFile.h"
#include "eval/NetworkKernels.h"

namespace qev {
namespace {

// Rows of 16-bit values: uniform over the whole range, with the extremes and their neighbours
// planted at random places, so wrapping sums and clipping at both ends are all reached.
std::vector<std::int16_t> randomRow(std::mt19937& generator, int length, int low = -32768, int high = 32767) {
    std::uniform_int_distribution<int> value(low, high);
    std::vector<std::int16_t> row(static_cast<std::size_t>(length));
    for (auto& v : row) v = static_cast<std::int16_t>(value(generator));
    const int extremes[] = {low, low + 1, -1, 0, 1, high - 1, high};
    std::uniform_int_distribution<int> place(0, length - 1);
    for (int i = 0; i < length / 8; ++i) row[static_cast<std::size_t>(place(generator))] = static_cast<std::int16_t>(extremes[i % 7]);
    return row;
}

// Offsets of one element as well as none: the kernels take rows at any alignment.
constexpr int Lengths[] = {32, 96, 256, 2048};
constexpr int Offsets[] = {0, 1};

TEST(NetworkKernels, EverySetMatchesTheScalarSet) {
    const NetworkKernels& scalar = scalarKernels();
    const AvailableKernels& available = availableKernels();
    ASSERT_GE(available.count, 1);
    EXPECT_STREQ(available.sets[0]->name, "scalar");
    EXPECT_EQ(&bestKernels(), available.sets[available.count - 1]);
    std::string compared;
    for (int s = 0; s < available.count; ++s) compared += std::string(s > 0 ? ", " : "") + available.sets[s]->name;
    RecordProperty("kernelSets", compared);
    std::mt19937 generator(20240611);
    for (int s = 1; s < available.count; ++s) {
        const NetworkKernels& set = *available.sets[s];
        for (const int length : Lengths) {
            for (const int offset : Offsets) {
                SCOPED_TRACE(std::string(set.name) + " length " + std::to_string(length) + " offset " + std::to_string(offset));
                std::vector<std::vector<std::int16_t>> rows;
                for (int r = 0; r < 6; ++r) rows.push_back(randomRow(generator, length + offset));
                const auto at = [&](int r) { return rows[static_cast<std::size_t>(r)].data() + offset; };
                std::vector<std::int16_t> expected(static_cast<std::size_t>(length)), got(expected.size());

                std::copy(at(0), at(0) + length, expected.begin());
                std::copy(at(0), at(0) + length, got.begin());
                scalar.addRow(expected.data(), at(1), length);
                set.addRow(got.data(), at(1), length);
                EXPECT_EQ(got, expected) << "addRow";

                scalar.addSub(expected.data(), at(0), at(1), at(2), length);
                set.addSub(got.data(), at(0), at(1), at(2), length);
                EXPECT_EQ(got, expected) << "addSub";

                scalar.addSubSub(expected.data(), at(0), at(1), at(2), at(3), length);
                set.addSubSub(got.data(), at(0), at(1), at(2), at(3), length);
                EXPECT_EQ(got, expected) << "addSubSub";

                scalar.addAddSubSub(expected.data(), at(0), at(1), at(2), at(3), at(4), length);
                set.addAddSubSub(got.data(), at(0), at(1), at(2), at(3), at(4), length);
                EXPECT_EQ(got, expected) << "addAddSubSub";

                // Beyond the reader's bounds too: the products and the sum wrap alike.
                for (const int scale : {0, 1, 127, 181, 255, 32767}) {
                    EXPECT_EQ(set.screluDot(at(4), at(5), length, scale), scalar.screluDot(at(4), at(5), length, scale))
                        << "screluDot, activation scale " << scale;
                }
            }
        }
    }
}

// Within the reader's bounds (the weights at most maxOutputWeight for the shape) the dot product
// is the exact sum of the clipped squares times their weights, with no wrap anywhere.
TEST(NetworkKernels, DotProductIsExactWithinTheReadersBounds) {
    std::mt19937 generator(77);
    for (const int length : Lengths) {
        for (const int scale : {1, 64, 181, 255}) {
            // A half of a network of this many neurons a side: both halves share the bound.
            const int bound = maxOutputWeight(length, scale);
            SCOPED_TRACE("length " + std::to_string(length) + " scale " + std::to_string(scale));
            for (int trial = 0; trial < 3; ++trial) {
                const auto accumulator = randomRow(generator, length);
                // The last trial puts every weight at the bound, with the accumulators saturated:
                // the largest sum the reader lets through.
                auto weights = randomRow(generator, length, -bound, bound);
                auto values = accumulator;
                if (trial == 2) {
                    std::fill(weights.begin(), weights.end(), static_cast<std::int16_t>(-bound));
                    std::fill(values.begin(), values.end(), std::int16_t{32767});
                }
                long long exact = 0;
                for (int i = 0; i < length; ++i) {
                    const long long clipped = std::clamp<int>(values[static_cast<std::size_t>(i)], 0, scale);
                    exact += clipped * clipped * weights[static_cast<std::size_t>(i)];
                }
                for (int s = 0; s < availableKernels().count; ++s) {
                    const NetworkKernels& set = *availableKernels().sets[s];
                    EXPECT_EQ(set.screluDot(values.data(), weights.data(), length, scale), exact) << set.name;
                }
            }
        }
    }
}

}  // namespace
}  // namespace qev
