/*
 * Turns the weights of a NetworkWeights into a Network and runs its integer arithmetic.
 * fromWeights fills a Network once, and its methods only read it afterwards. refresh builds an
 * Accumulator from the board, update derives the next one from the one before a move, and evaluate
 * turns one into a score, so an accumulator must be filled before it is evaluated, and by the same
 * network. loadNetwork and builtInNetwork both read bytes first and then go through fromWeights;
 * randomNetworkWeights makes weights without a file.
 */
#include "eval/Network.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "board/Board.h"
#include "board/Random.h"

namespace qev {

// Keeps the address of kernels, not a copy, so the set passed in must outlive the network.
std::unique_ptr<Network> Network::fromWeights(const NetworkWeights& weights, const std::string& name,
                                              std::string& error, const NetworkKernels& kernels) {
    // The arrays are sized by NetworkHidden at compile time. Weights of another width would put
    // the rows at the wrong offsets or run past the arrays.
    if (weights.hidden != NetworkHidden) {
        error = name + ": a first layer of " + std::to_string(weights.hidden) + " neurons a side, where this build takes " +
                std::to_string(NetworkHidden) + " (CMake's QEV_NETWORK_HIDDEN chooses it)";
        return nullptr;
    }
    // What the reader guarantees; a NetworkWeights made otherwise must keep to it too.
    assert(weights.buckets >= 1 && weights.buckets <= MaxNetworkBuckets);
    // The copies below run to each vector's own end, so its size must fit the array it fills.
    assert(weights.featureWeights.size() == static_cast<std::size_t>(NetworkInputs) * NetworkHidden);
    assert(weights.outputWeights.size() == static_cast<std::size_t>(weights.buckets) * 2 * NetworkHidden);
    // Value-initialised: the buckets the file does not have stay zero.
    std::unique_ptr<Network> network(new Network());
    // The vector keeps each feature's row together, which is the array's own order, so one flat
    // copy puts each row in its place.
    std::copy(weights.featureWeights.begin(), weights.featureWeights.end(), &network->featureWeights[0][0]);
    std::copy(weights.featureBiases.begin(), weights.featureBiases.end(), network->featureBiases);
    // With 4 buckets of 2 * 256 weights, the 2048 numbers fill outputWeights[0] to
    // outputWeights[3].
    std::copy(weights.outputWeights.begin(), weights.outputWeights.end(), &network->outputWeights[0][0][0]);
    std::copy(weights.outputBiases.begin(), weights.outputBiases.end(), network->outputBiases);
    network->bucketCount = weights.buckets;
    network->activationScale = weights.activationScale;
    network->weightScale = weights.weightScale;
    network->outputScale = weights.outputScale;
    network->kernels = &kernels;
    return network;
}

// Adds one row per piece for each side, where update touches only two to four rows. Additions wrap
// modulo 2^16, so both ways reach the same values for the same position.
void Network::refresh(const Board& board, Accumulator& accumulator) const {
    for (const int perspective : {White, Black}) {
        std::int16_t* values = accumulator.values[perspective];
        // Starting from the biases overwrites whatever the accumulator held, so it may come in
        // uninitialised.
        std::copy(std::begin(featureBiases), std::end(featureBiases), values);
        for (const int colour : {White, Black}) {
            for (int piece = Pawn; piece <= King; ++piece) {
                // set &= set - 1 clears the lowest bit, the one countr_zero has just named: a set
                // of bits 2 and 4 gives square 2, then 4, then ends the loop.
                for (SquareSet set = board.pieceMask[colour][piece]; set != 0; set &= set - 1) {
                    kernels->addRow(values, row(perspective, colour, piece, std::countr_zero(set)), NetworkHidden);
                }
            }
        }
    }
}

void Network::update(const Accumulator& before, const Move& move, Accumulator& after) const {
    const int colour = move.colour;
    // On a promotion the piece that arrives differs from the one that left: the row added is the
    // promoted piece's, the row removed is move.piece's.
    const int placed = move.isPromotion ? move.promotion : move.piece;
    for (const int perspective : {White, Black}) {
        const std::int16_t* in = before.values[perspective];
        std::int16_t* out = after.values[perspective];
        const std::int16_t* added = row(perspective, colour, placed, move.to);
        const std::int16_t* removed = row(perspective, colour, move.piece, move.from);
        // Castling moves two pieces, so four rows change: added and removed are the king's, and
        // the rook's pair comes from castlingRook.
        if (move.castling != NoCastling) {
            const RookMove rook = castlingRook(colour, move.castling);
            kernels->addAddSubSub(out, in, added, row(perspective, colour, Rook, rook.to), removed,
                                  row(perspective, colour, Rook, rook.from), NetworkHidden);
        } else if (move.isCapture) {
            // capturedColour Empty marks en passant: the victim is a pawn beside the target.
            const bool enPassant = move.capturedColour == Empty;
            const std::int16_t* taken = enPassant ? row(perspective, opponent(colour), Pawn, enPassantVictim(move))
                                                  : row(perspective, move.capturedColour, move.capturedPiece, move.to);
            kernels->addSubSub(out, in, added, removed, taken, NetworkHidden);
        } else {
            kernels->addSub(out, in, added, removed, NetworkHidden);
        }
    }
}

std::int64_t Network::evaluate(const Accumulator& accumulator, int sideToMove, int pieces) const {
    // With 8 buckets, 17 pieces give 15 * 8 / 31 = 3, and a full board of 32 gives 30 * 8 / 31 =
    // 7.
    const int bucket = outputBucket(pieces, bucketCount);
    // The reader bounds the weights so that this sum fits 32 bits; the rest is done in 64, as the
    // bias is any 32-bit number.
    const std::int64_t sum =
        static_cast<std::int64_t>(kernels->screluDot(accumulator.values[sideToMove], outputWeights[bucket][0],
                                                     NetworkHidden, activationScale)) +
        kernels->screluDot(accumulator.values[opponent(sideToMove)], outputWeights[bucket][1], NetworkHidden,
                           activationScale);
    // The sum is in units of activationScale squared times weightScale; one division brings it to
    // the bias's unit. With scales 255, 64 and 400 and no bias, a sum of 4161600 becomes 16320,
    // and 16320 * 400 / 16320 is 400 centipawns.
    const std::int64_t output = sum / activationScale + outputBiases[bucket];
    // Multiplying before dividing keeps the fraction that an early division would drop.
    return output * outputScale / (static_cast<std::int64_t>(activationScale) * weightScale);
}

std::shared_ptr<const Network> loadNetwork(const std::string& path, std::string& error) {
    NetworkWeights weights;
    if (!readNetworkFile(path, weights, error)) return nullptr;
    return Network::fromWeights(weights, path, error);
}

// Made by the build from eval/strong.nnue; a size of 0 when there is none.
extern const unsigned char StrongNetworkBytes[];
extern const std::size_t StrongNetworkSize;

// The language runs a local static's initialiser once, even with several threads calling, so later
// calls return the same pointer, a null one included.
const std::shared_ptr<const Network>& builtInNetwork() {
    static const std::shared_ptr<const Network> network = []() -> std::shared_ptr<const Network> {
        if (StrongNetworkSize == 0) return nullptr;
        const std::string_view bytes(reinterpret_cast<const char*>(StrongNetworkBytes), StrongNetworkSize);
        NetworkWeights weights;
        std::string error;
        std::shared_ptr<const Network> read;
        // The name only labels messages here: the bytes come from memory and no file is opened.
        if (readNetwork(bytes, "eval/strong.nnue", weights, error)) read = Network::fromWeights(weights, "eval/strong.nnue", error);
        if (!read) {
            // The file is compiled in, and only when its shape is the build's: a fault of the
            // build, not of any input.
            std::fprintf(stderr, "the built-in network is refused: %s\n", error.c_str());
            std::abort();
        }
        return read;
    }();
    return network;
}

NetworkWeights randomNetworkWeights(int hidden, int buckets, std::uint32_t seed, int featureRange, int outputRange) {
    // The three scales keep the defaults of NetworkWeights. hidden must be at least 1, as
    // maxOutputWeight divides by it.
    NetworkWeights weights;
    weights.hidden = hidden;
    weights.buckets = buckets;
    // A bias and 32 feature weights, each within the range, stay within 16 bits.
    featureRange = std::clamp(featureRange, 0, 32767 / (MaxActiveFeatures + 1));
    // For 256 neurons and a scale of 255 the limit is the smaller of 32767 / 255 = 128 and
    // 2147483647 / (512 * 65025) = 64.
    outputRange = std::clamp(outputRange, 0, maxOutputWeight(hidden, weights.activationScale));
    std::uint32_t state = seed;
    const auto draw = [&state](int range) {
        const int wide = nextRandom(state) * (RandomMax + 1) + nextRandom(state);
        // For a range of 120 the remainder modulo 241 is 0 to 240, which the subtraction moves to
        // -120 to 120.
        return static_cast<std::int16_t>(wide % (2 * range + 1) - range);
    };
    weights.featureWeights.resize(static_cast<std::size_t>(NetworkInputs) * hidden);
    for (auto& w : weights.featureWeights) w = draw(featureRange);
    weights.featureBiases.resize(static_cast<std::size_t>(hidden));
    for (auto& b : weights.featureBiases) b = draw(featureRange);
    weights.outputWeights.resize(static_cast<std::size_t>(buckets) * 2 * hidden);
    for (auto& w : weights.outputWeights) w = draw(outputRange);
    weights.outputBiases.resize(static_cast<std::size_t>(buckets));
    // At the default scales a bias of 4000 is worth 4000 * 400 / 16320, about 98 centipawns.
    for (auto& b : weights.outputBiases) b = draw(4000);
    return weights;
}

}  // namespace qev
