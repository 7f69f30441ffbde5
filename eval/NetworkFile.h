#pragma once
// The strong profile's network as a file: its shape, its quantized weights and a checksum.
// The layout (docs/network.md), little-endian throughout:
//
//   "QEVNNUE\0"                   8 bytes of magic
//   uint32 version                NetworkFileVersion
//   uint32 inputs                 NetworkInputs (768: colour, piece and square from a side's view)
//   uint32 hidden                 neurons of the first layer a side
//   uint32 buckets                output buckets, chosen by the number of pieces on the board
//   int32  activationScale        QA: the first layer's unit; its output is clipped to 0..QA
//   int32  weightScale            QB: the output layer's unit
//   int32  outputScale            centipawns of one unit of the float network's output
//   int16  featureWeights[inputs][hidden]
//   int16  featureBiases[hidden]
//   int16  outputWeights[buckets][2 * hidden]   the side to move's half first
//   int32  outputBiases[buckets]
//   uint64 checksum               FNV-1a of every byte before it
//
// The network: each side's accumulator is featureBiases plus the rows of its active features;
// its clipped, squared values (0..QA^2) weigh against the bucket's output weights, the side to
// move's accumulator against the first half; the sum over QA, plus the bucket's bias, times
// outputScale over QA * QB, is the score in centipawns for the side to move.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qev {

inline constexpr char NetworkMagic[8] = {'Q', 'E', 'V', 'N', 'N', 'U', 'E', '\0'};
inline constexpr std::uint32_t NetworkFileVersion = 1;
inline constexpr int NetworkInputs = 768;
// At most a legal position's pieces are active at once: the bound the reader checks the
// accumulator's range against.
inline constexpr int MaxActiveFeatures = 32;
// The sizes the reader takes; the engine is built for one first layer (see Network.h).
inline constexpr int MaxNetworkHidden = 2048, MaxNetworkBuckets = 16, MaxActivationScale = 255;

// The largest output weight a network of this shape may hold: a clipped value times the weight
// fits 16 bits, and the sum over both halves of the clipped squares times their weights fits 32.
inline constexpr int maxOutputWeight(int hidden, int activationScale) {
    const long long square = static_cast<long long>(activationScale) * activationScale;
    const long long byProduct = 32767 / activationScale;
    const long long bySum = 2147483647LL / (2LL * hidden * square);
    return static_cast<int>(byProduct < bySum ? byProduct : bySum);
}

// The index of a feature as a side sees it: its own pieces first, the board turned for Black.
inline constexpr int featureIndex(int perspective, int colour, int piece, int square) {
    const int relative = colour == perspective ? 0 : 1;
    const int seen = perspective == 0 ? square : square ^ 56;
    return relative * 384 + piece * 64 + seen;
}

// The output bucket of a position of this many pieces (kings included, 2 to 32).
inline constexpr int outputBucket(int pieces, int buckets) {
    const int bucket = (pieces - 2) * buckets / 31;
    return bucket < 0 ? 0 : bucket >= buckets ? buckets - 1 : bucket;
}

struct NetworkWeights {
    int hidden = 0;
    int buckets = 0;
    int activationScale = 255;
    int weightScale = 64;
    int outputScale = 400;
    std::vector<std::int16_t> featureWeights;  // inputs * hidden, a feature's row together
    std::vector<std::int16_t> featureBiases;   // hidden
    std::vector<std::int16_t> outputWeights;   // buckets * 2 * hidden
    std::vector<std::int32_t> outputBiases;    // buckets
};

// Reads a network from the bytes of a file named name (for messages). False with the reason for
// a wrong magic or version, a shape out of bounds, a length that does not match the shape, a
// checksum that does not match, or weights that could overflow the arithmetic: an accumulator
// beyond 16 bits (a bias and its 32 largest feature weights), or an output weight past
// maxOutputWeight.
bool readNetwork(std::string_view bytes, const std::string& name, NetworkWeights& network, std::string& error);
bool readNetworkFile(const std::string& path, NetworkWeights& network, std::string& error);
// The file's bytes for a network.
std::string networkBytes(const NetworkWeights& network);
// Writes to a temporary file beside path and renames it over path, so a failure leaves any
// file there as it was.
bool writeNetworkFile(const std::string& path, const NetworkWeights& network, std::string& error);

}  // namespace qev
