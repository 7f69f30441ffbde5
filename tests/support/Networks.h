#pragma once
// Networks the tests make for themselves: seeded random ones of the build's shape, and one that
// scores every position alike, whose score a search's output shows at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "eval/Network.h"
#include "eval/NetworkFile.h"

namespace qev::testing {

// Every weight zero and every bucket's bias chosen so that the output is score centipawns for
// the side to move in every position: the output scale is one unit of QA * QB.
inline NetworkWeights constantNetworkWeights(int score, int buckets = 4) {
    NetworkWeights weights = randomNetworkWeights(NetworkHidden, buckets, 1);
    std::fill(weights.featureWeights.begin(), weights.featureWeights.end(), std::int16_t{0});
    std::fill(weights.featureBiases.begin(), weights.featureBiases.end(), std::int16_t{0});
    std::fill(weights.outputWeights.begin(), weights.outputWeights.end(), std::int16_t{0});
    std::fill(weights.outputBiases.begin(), weights.outputBiases.end(), score);
    weights.outputScale = weights.activationScale * weights.weightScale;
    return weights;
}

inline std::shared_ptr<const Network> networkOf(const NetworkWeights& weights,
                                                const NetworkKernels& kernels = bestKernels()) {
    std::string error;
    std::shared_ptr<const Network> network = Network::fromWeights(weights, "test network", error, kernels);
    EXPECT_NE(network, nullptr) << error;
    return network;
}

// Writes the network to path, which the test's directory holds.
inline void writeNetwork(const std::string& path, const NetworkWeights& weights) {
    std::string error;
    ASSERT_TRUE(writeNetworkFile(path, weights, error)) << error;
}

}  // namespace qev::testing
