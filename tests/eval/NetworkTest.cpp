// The network's score is its definition, computed here apart: 64-bit sums square by square from
// the file's weights, with every kernel set this processor runs; the engine refuses a first layer
// of another size; the built-in network is the shipped file.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "board/Board.h"
#include "eval/Network.h"
#include "eval/NetworkFile.h"
#include "support/Boards.h"
#include "support/Networks.h"
#include "support/Process.h"

namespace qev {
namespace {

// Both sides to move, from bare kings (the first bucket) to every piece on the board (the last),
// with castling rights, an en passant square and promoted pieces.
const char* const Positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/8/4k3/8/8/8/4K3 w - - 0 1",
    "8/8/8/4k3/8/8/8/4K3 b - - 0 1",
    "QQQ5/4k3/8/8/8/8/qq6/4K3 b - - 0 1",
    "6k1/5ppp/8/8/8/8/1P3PPP/6K1 w - - 0 1",
    "2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1",
};

// The network's definition from the file's weights alone: each side's first layer as 64-bit sums
// over the occupied squares (its own pieces first, the board turned upside down for Black), the
// clipped squares against the bucket's two halves, the side to move's first.
std::int64_t referenceScore(const NetworkWeights& weights, const Board& board) {
    const int hidden = weights.hidden;
    std::vector<std::int64_t> layer[2];
    for (auto& side : layer) side.assign(weights.featureBiases.begin(), weights.featureBiases.end());
    int pieces = 0;
    for (int square = 0; square < 64; ++square) {
        const int colour = board.colours[square];
        if (colour == Empty) continue;
        ++pieces;
        for (int side = 0; side < 2; ++side) {
            const int seenSquare = side == White ? square : (7 - square / 8) * 8 + square % 8;
            const int feature = (colour == side ? 0 : 384) + board.pieces[square] * 64 + seenSquare;
            for (int n = 0; n < hidden; ++n)
                layer[side][static_cast<std::size_t>(n)] += weights.featureWeights[static_cast<std::size_t>(feature * hidden + n)];
        }
    }
    const int bucket = std::clamp((pieces - 2) * weights.buckets / 31, 0, weights.buckets - 1);
    std::int64_t sum = 0;
    for (int half = 0; half < 2; ++half) {
        const int side = half == 0 ? board.sideToMove : 1 - board.sideToMove;
        for (int n = 0; n < hidden; ++n) {
            const std::int64_t clipped = std::clamp<std::int64_t>(layer[side][static_cast<std::size_t>(n)], 0, weights.activationScale);
            sum += clipped * clipped * weights.outputWeights[static_cast<std::size_t>((bucket * 2 + half) * hidden + n)];
        }
    }
    const std::int64_t output = sum / weights.activationScale + weights.outputBiases[static_cast<std::size_t>(bucket)];
    return output * weights.outputScale / (static_cast<std::int64_t>(weights.activationScale) * weights.weightScale);
}

struct WeightsCase {
    const char* what;
    NetworkWeights weights;
};

std::vector<WeightsCase> weightsCases() {
    std::vector<WeightsCase> cases;
    for (const int buckets : {1, 5, 16}) {
        cases.push_back({"random", randomNetworkWeights(NetworkHidden, buckets, 100 + buckets)});
        // Accumulators driven far past both ends of the clip, output weights at the bound.
        cases.push_back({"largest weights", randomNetworkWeights(NetworkHidden, buckets, 200 + buckets, 992, 32767)});
    }
    NetworkWeights extreme = randomNetworkWeights(NetworkHidden, 2, 300, 992, 32767);
    extreme.outputBiases = {INT32_MAX, INT32_MIN};
    extreme.outputScale = 100000;
    extreme.activationScale = 1;
    extreme.weightScale = 1;
    cases.push_back({"extreme biases and scales", extreme});
    return cases;
}

TEST(Network, ScoreIsTheReferenceComputation) {
    for (const WeightsCase& c : weightsCases()) {
        // Every case keeps to the reader's bounds: the engine never sees a network it refuses.
        NetworkWeights checked;
        std::string error;
        ASSERT_TRUE(readNetwork(networkBytes(c.weights), c.what, checked, error)) << error;
        for (int s = 0; s < availableKernels().count; ++s) {
            const NetworkKernels& kernels = *availableKernels().sets[s];
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.weights.buckets) + " buckets, " + kernels.name);
            const auto network = testing::networkOf(c.weights, kernels);
            ASSERT_NE(network, nullptr);
            std::set<std::int64_t> scores;
            for (const char* fen : Positions) {
                SCOPED_TRACE(fen);
                const auto board = testing::boardFromFen(fen);
                Accumulator accumulator;
                network->refresh(*board, accumulator);
                const std::int64_t score =
                    network->evaluate(accumulator, board->sideToMove, std::popcount(board->occupied()));
                EXPECT_EQ(score, referenceScore(c.weights, *board));
                scores.insert(score);
            }
            // The positions tell the weights apart: a score that ignored them would repeat.
            EXPECT_GE(scores.size(), std::size(Positions) - 2);
        }
    }
}

TEST(Network, RefusesAFirstLayerOfAnotherSize) {
    const int other = NetworkHidden < MaxNetworkHidden ? NetworkHidden + 32 : NetworkHidden - 32;
    const NetworkWeights weights = randomNetworkWeights(other, 2, 4);
    std::string error;
    EXPECT_EQ(Network::fromWeights(weights, "other.nnue", error), nullptr);
    const std::string reason = "a first layer of " + std::to_string(other) + " neurons a side, where this build takes " +
                               std::to_string(NetworkHidden) + " (CMake's QEV_NETWORK_HIDDEN chooses it)";
    EXPECT_EQ(error, "other.nnue: " + reason);

    testing::TempDirectory directory;
    const std::string path = directory.file("other.nnue");
    testing::writeNetwork(path, weights);
    EXPECT_EQ(loadNetwork(path, error), nullptr);
    EXPECT_EQ(error, path + ": " + reason);
    testing::writeNetwork(path, randomNetworkWeights(NetworkHidden, 2, 4));
    EXPECT_NE(loadNetwork(path, error), nullptr) << error;
}

// The build compiles eval/strong.nnue in when its first layer is the build's, and nothing
// without it. A shipped file that does not read fails here, loudly.
TEST(BuiltInNetwork, IsTheShippedFile) {
    const std::string shipped = std::string(QEV_SOURCE_DIR) + "/eval/strong.nnue";
    if (!std::filesystem::exists(shipped)) {
        EXPECT_EQ(builtInNetwork(), nullptr);
        return;
    }
    NetworkWeights weights;
    std::string error;
    ASSERT_TRUE(readNetworkFile(shipped, weights, error)) << error;
    if (weights.hidden != NetworkHidden)
        GTEST_SKIP() << "eval/strong.nnue has " << weights.hidden << " neurons a side; this build takes " << NetworkHidden;
    const auto& builtIn = builtInNetwork();
    ASSERT_NE(builtIn, nullptr);
    for (const char* fen : Positions) {
        SCOPED_TRACE(fen);
        const auto board = testing::boardFromFen(fen);
        Accumulator accumulator;
        builtIn->refresh(*board, accumulator);
        EXPECT_EQ(builtIn->evaluate(accumulator, board->sideToMove, std::popcount(board->occupied())),
                  referenceScore(weights, *board));
    }
}

}  // namespace
}  // namespace qev
