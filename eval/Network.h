#pragma once
// The strong profile's network as the engine holds it: the weights of a NetworkWeights in fixed,
// aligned arrays of the one first-layer size this build is made for, with the kernel set that
// updates and reads its accumulators.

#include <cstdint>
#include <memory>
#include <string>

#include "board/Move.h"
#include "eval/NetworkFile.h"
#include "eval/NetworkKernels.h"

// The build's first layer: the shipped network's, or what QEV_NETWORK_HIDDEN gave CMake.
#ifndef QEV_NETWORK_HIDDEN
#define QEV_NETWORK_HIDDEN 256
#endif

namespace qev {

class Board;

inline constexpr int NetworkHidden = QEV_NETWORK_HIDDEN;
static_assert(NetworkHidden >= KernelBlock && NetworkHidden <= MaxNetworkHidden && NetworkHidden % KernelBlock == 0,
              "the first layer must be a multiple of 32 neurons, up to 2048");

// Both sides' first layers of one position, indexed by colour: featureBiases plus the rows of
// the features as that side sees them.
struct alignas(64) Accumulator {
    std::int16_t values[2][NetworkHidden];
    bool operator==(const Accumulator&) const = default;
};

class Network {
public:
    // The network of a file's weights; null, with the reason (after name), when its first layer
    // is not this build's.
    static std::unique_ptr<Network> fromWeights(const NetworkWeights& weights, const std::string& name,
                                                std::string& error, const NetworkKernels& kernels = bestKernels());
    virtual ~Network() = default;

    // The accumulator of the position, computed from its pieces.
    void refresh(const Board& board, Accumulator& accumulator) const;
    // The accumulator after the move from the one before it: the moved piece (promoted or not),
    // a captured one (en passant too) and a castling rook. Not for a null move.
    void update(const Accumulator& before, const Move& move, Accumulator& after) const;
    // The score in centipawns for the side to move, unclamped.
    std::int64_t evaluate(const Accumulator& accumulator, int sideToMove, int pieces) const;

    int buckets() const { return bucketCount; }
    const NetworkKernels& kernelSet() const { return *kernels; }

private:
    Network() = default;
    const std::int16_t* row(int perspective, int colour, int piece, int square) const {
        return featureWeights[featureIndex(perspective, colour, piece, square)];
    }

    alignas(64) std::int16_t featureWeights[NetworkInputs][NetworkHidden];
    alignas(64) std::int16_t featureBiases[NetworkHidden];
    // By bucket: the side to move's half, then the other side's.
    alignas(64) std::int16_t outputWeights[MaxNetworkBuckets][2][NetworkHidden];
    std::int32_t outputBiases[MaxNetworkBuckets];
    int bucketCount = 1;
    int activationScale = 1;
    int weightScale = 1;
    int outputScale = 1;
    const NetworkKernels* kernels = nullptr;
};

// A network file read and made the engine's; null with the reason when it is refused.
std::shared_ptr<const Network> loadNetwork(const std::string& path, std::string& error);

// The network compiled in from eval/strong.nnue, read once at the first call; null without that
// file (the strong profile then plays the hand-made evaluation). The build compiles the file in
// only when its first layer is the build's, so one that is refused is a fault of the build: the
// program says so and aborts.
const std::shared_ptr<const Network>& builtInNetwork();

// A seeded random network within every bound the reader checks, for the tests and for speed
// measurements: first-layer weights up to featureRange, output weights up to outputRange (each
// within the reader's limits).
NetworkWeights randomNetworkWeights(int hidden, int buckets, std::uint32_t seed, int featureRange = 120,
                                    int outputRange = 32);

}  // namespace qev
