// The network file: what the writer writes the reader reads back whole, and the reader refuses,
// naming what is wrong, every file no writer makes and every network whose sums could overflow.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "eval/Network.h"
#include "eval/NetworkFile.h"
#include "support/Networks.h"
#include "support/Process.h"

namespace qev {
namespace {

// A small shape, so the many altered copies stay cheap; the reader takes any shape in bounds.
constexpr int Hidden = 32, Buckets = 3;
// Eight bytes of magic and seven 32-bit fields, 8 + 7 * 4 = 36. The fields start at offsets 8
// (version), 12 (inputs), 16 (neurons), 20 (buckets), 24, 28 and 32 (the three scales), which are
// the offsets withField is given below.
constexpr std::size_t HeaderBytes = 36;

// Uses EXPECT throughout, so one run reports each field that differs. Comparing the vectors also
// compares their lengths, so a truncated weight table fails too.
void expectSameWeights(const NetworkWeights& a, const NetworkWeights& b) {
    EXPECT_EQ(a.hidden, b.hidden);
    EXPECT_EQ(a.buckets, b.buckets);
    EXPECT_EQ(a.activationScale, b.activationScale);
    EXPECT_EQ(a.weightScale, b.weightScale);
    EXPECT_EQ(a.outputScale, b.outputScale);
    EXPECT_EQ(a.featureWeights, b.featureWeights);
    EXPECT_EQ(a.featureBiases, b.featureBiases);
    EXPECT_EQ(a.outputWeights, b.outputWeights);
    EXPECT_EQ(a.outputBiases, b.outputBiases);
}

// Overwrites four bytes in place, lowest byte first whatever the host's byte order: 2049 (0x801)
// becomes 01 08 00 00. The string must already reach at + 3, since nothing here grows it.
void putLittle(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

TEST(NetworkFile, WhatIsWrittenIsReadBack) {
    NetworkWeights weights = randomNetworkWeights(Hidden, Buckets, 5);
    // Three different values, so scales exchanged between two fields on the way out or in would
    // show.
    weights.activationScale = 181;
    weights.weightScale = 100;
    weights.outputScale = 350;
    weights.outputBiases[1] = -2000000000;  // any 32-bit bias
    NetworkWeights read;
    std::string error;
    // ASSERT, because after a failed read there is nothing worth comparing.
    ASSERT_TRUE(readNetwork(networkBytes(weights), "written", read, error)) << error;
    expectSameWeights(read, weights);

    // The same round trip again through the disk, for the two functions that take a path.
    testing::TempDirectory directory;
    const std::string path = directory.file("net.nnue");
    ASSERT_TRUE(writeNetworkFile(path, weights, error)) << error;
    NetworkWeights fromFile;
    ASSERT_TRUE(readNetworkFile(path, fromFile, error)) << error;
    expectSameWeights(fromFile, weights);
}

TEST(NetworkFile, RefusesWhatNoWriterMakes) {
    const std::string good = networkBytes(randomNetworkWeights(Hidden, Buckets, 9));
    // A fixed seed gives the same garbage in each run. It is as long as the good file, so its
    // length alone would not give it away.
    std::mt19937 generator(3);
    std::string garbage(good.size(), '\0');
    for (char& c : garbage) c = static_cast<char>(generator());
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // Changes one header field in a copy and leaves the old checksum at the end. The expected
    // reasons name the field, so the reader has to report a bad field ahead of a checksum
    // mismatch.
    const auto withField = [&good](std::size_t at, std::uint32_t value) {
        std::string bytes = good;
        putLittle(bytes, at, value);
        return bytes;
    };
    // Exclusive-or with 0x10 turns over one bit, so the copy differs from the good file whatever
    // the byte held.
    const auto flipped = [&good](std::size_t at) {
        std::string bytes = good;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
        return bytes;
    };
    // The length decides how a cut file is refused: 4 bytes lack the whole magic, 8 to 35 lack a
    // whole header, and from 36 on the size is held against what the header's shape takes.
    // Doubling the neurons to 64 is within range, so only that size comparison catches it. The
    // checksum fills the last 8 bytes, which puts size() - 9 in the last output bias.
    const Case cases[] = {
        {"empty", "", "not a network file (no QEVNNUE header)"},
        {"half the magic", good.substr(0, 4), "not a network file (no QEVNNUE header)"},
        {"the magic alone", good.substr(0, 8), "8 bytes, too few for the header (cut short?)"},
        {"a header cut short", good.substr(0, HeaderBytes - 1), "35 bytes, too few for the header (cut short?)"},
        {"the header alone", good.substr(0, HeaderBytes), "36 bytes, where its shape takes"},
        {"one byte short", good.substr(0, good.size() - 1), "(cut short?)"},
        {"one byte more", good + '\0', "(something after the network?)"},
        {"garbage", garbage, "not a network file (no QEVNNUE header)"},
        {"another magic", flipped(6), "not a network file (no QEVNNUE header)"},
        {"version 2", withField(8, 2), "version 2, this program reads version 1"},
        {"version 0", withField(8, 0), "version 0, this program reads version 1"},
        {"767 inputs", withField(12, 767), "767 inputs, not 768"},
        {"no neurons", withField(16, 0), "a first layer of 0 neurons, not 1 to 2048"},
        {"too many neurons", withField(16, 2049), "a first layer of 2049 neurons, not 1 to 2048"},
        {"a huge first layer", withField(16, 0xffffffffu), "a first layer of 4294967295 neurons"},
        {"another first layer", withField(16, Hidden * 2), "where its shape takes"},
        {"no bucket", withField(20, 0), "0 output buckets, not 1 to 16"},
        {"17 buckets", withField(20, 17), "17 output buckets, not 1 to 16"},
        {"activation scale 0", withField(24, 0), "scales out of range"},
        {"activation scale 256", withField(24, 256), "scales out of range"},
        {"a negative activation scale", withField(24, 0xffffffffu), "scales out of range"},
        {"weight scale 0", withField(28, 0), "scales out of range"},
        {"weight scale 32768", withField(28, 32768), "scales out of range"},
        {"output scale 0", withField(32, 0), "scales out of range"},
        {"output scale 100001", withField(32, 100001), "scales out of range"},
        {"a weight changed", flipped(HeaderBytes + 100), "its checksum does not match its contents"},
        {"the last bias changed", flipped(good.size() - 9), "its checksum does not match its contents"},
        {"the checksum changed", flipped(good.size() - 1), "its checksum does not match its contents"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetworkWeights read;
        read.hidden = -7;  // a refused file leaves the network as it was
        std::string error;
        // EXPECT lets the remaining cases run after a failure.
        EXPECT_FALSE(readNetwork(c.bytes, "bad.nnue", read, error));
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with the name passed in.
        EXPECT_EQ(error.rfind("bad.nnue: ", 0), 0u) << error;
        // A substring is enough, as some reasons in the table are only part of the message.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(read.hidden, -7);
    }
}

// An accumulator is a bias and at most 32 active features: the reader takes a neuron whose bias
// and 32 largest weights reach 32767 at most, whatever its other weights, and refuses one that
// reaches further, by either sign. An output weight may reach maxOutputWeight and no further.
TEST(NetworkFile, RefusesWeightsThatCouldOverflow) {
    // Each case alters one neuron or one output weight of this network. The accepted cases need
    // all the rest to be within both bounds, so a refusal comes from the alteration.
    const NetworkWeights base = randomNetworkWeights(Hidden, Buckets, 11, 0, 0);
    // Must stay below Hidden, and the expected message further down spells the number out.
    const int neuron = 17;
    // Signs alternate, so 32 weights of 1000 sum to 0 but reach 32000 in magnitude: a bias of 767
    // makes 32767 and is taken, 768 makes 32768 and is refused. A bias of -768 is refused as well,
    // though -32768 would fit in 16 bits. The step of 23 keeps 33 weights on distinct features,
    // the last being 32 * 23 = 736 of 768.
    const auto withFirstLayer = [&](int bias, int weight, int largeWeights) {
        NetworkWeights weights = base;
        weights.featureBiases[neuron] = static_cast<std::int16_t>(bias);
        // Spread over both sides' features.
        for (int i = 0; i < largeWeights; ++i)
            weights.featureWeights[static_cast<std::size_t>(i * 23) * Hidden + neuron] =
                static_cast<std::int16_t>(i % 2 == 0 ? weight : -weight);
        return weights;
    };
    // The bound depends on the shape and the activation scale, so it is computed here and not
    // written as a number.
    const int bound = maxOutputWeight(Hidden, base.activationScale);
    ASSERT_GT(bound, 0);
    // Index 3 * 2 * 32 - 5 = 187 is neuron 27 in the second half of the last bucket, so a check
    // that stopped a bucket or a half early would miss it.
    const auto withOutputWeight = [&](int weight) {
        NetworkWeights weights = base;
        weights.outputWeights[static_cast<std::size_t>(Buckets * 2 * Hidden - 5)] = static_cast<std::int16_t>(weight);
        return weights;
    };
    struct Case {
        const char* what;
        NetworkWeights weights;
        bool taken;
    };
    const Case cases[] = {
        {"a bias and 32 weights that reach 32767", withFirstLayer(767, 1000, 32), true},
        {"a negative bias and 32 weights that reach 32767", withFirstLayer(-767, 1000, 32), true},
        {"33 weights, of which the largest 32 reach 32000", withFirstLayer(0, 1000, 33), true},
        {"a bias and 32 weights that reach 32768", withFirstLayer(768, 1000, 32), false},
        {"a negative bias and 32 weights that reach 32768", withFirstLayer(-768, 1000, 32), false},
        {"the largest bias and one weight", withFirstLayer(32767, 1, 1), false},
        {"an output weight at the bound", withOutputWeight(bound), true},
        {"an output weight at minus the bound", withOutputWeight(-bound), true},
        {"an output weight past the bound", withOutputWeight(bound + 1), false},
        {"an output weight past minus the bound", withOutputWeight(-bound - 1), false},
        {"the smallest output weight", withOutputWeight(-32768), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetworkWeights read;
        std::string error;
        EXPECT_EQ(readNetwork(networkBytes(c.weights), "n", read, error), c.taken) << error;
        // An accepted network has no message to check.
        if (c.taken) continue;
        // Tells which bound a refused case breaks: withFirstLayer leaves the output weights equal
        // to the base's, while a refused output weight differs from them.
        const bool firstLayer = c.weights.outputWeights == base.outputWeights;
        EXPECT_EQ(error, firstLayer ? "n: neuron 17 of the first layer can leave 16 bits"
                                    : "n: an output weight past " + std::to_string(bound))
            << error;
    }
}

TEST(NetworkFile, NamesAFileThatCannotBeRead) {
    testing::TempDirectory directory;
    NetworkWeights read;
    std::string error;
    EXPECT_FALSE(readNetworkFile(directory.file("missing.nnue"), read, error));
    // The text after the path is the system's own for a file that does not exist.
    EXPECT_EQ(error, directory.file("missing.nnue") + ": No such file or directory");
    // Opening a directory for reading can succeed on Linux, with the failure coming only at the
    // first read, so this case has a message of its own.
    EXPECT_FALSE(readNetworkFile(directory.path(), read, error));
    EXPECT_EQ(error, directory.path() + ": cannot be read (a directory?)");
    // Far longer than the largest shape: refused by its length without being read whole.
    testing::writeFile(directory.file("long.nnue"), networkBytes(randomNetworkWeights(Hidden, 1, 2)) +
                                                        std::string(5'000'000, 'x'));
    // The largest shape, 2048 neurons and 16 buckets, takes about 3.3 million bytes, so 5,000,000
    // extra ones exceed any valid file. The network in front is complete, which leaves the length
    // as the only thing wrong.
    EXPECT_FALSE(readNetworkFile(directory.file("long.nnue"), read, error));
    EXPECT_NE(error.find("(something after the network?)"), std::string::npos) << error;
}

}  // namespace
}  // namespace qev
