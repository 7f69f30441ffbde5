// A seeded random network of this build's shape: the inference's speed and a network file's way
// through the program can be measured before any network is trained.
#include <cstdint>
#include <cstdio>
#include <string>

#include "eval/Network.h"
#include "eval/NetworkFile.h"
#include "tools/Tool.h"
#include "tools/ToolArguments.h"
#include "tuning/ToolFiles.h"

namespace qev {

namespace {

// The width of the first layer is no option: it comes from NetworkHidden, a constant of the build,
// while the seed and the bucket count can be chosen.
int runRandomNetwork(int argc, char** argv) {
    std::string path;
    // A fixed default instead of the clock, so two runs without --seed ask for the same weights.
    std::uint32_t seed = 1;
    int buckets = 8;
    ToolArguments arguments("random-network",
                            "Writes a network file of random weights, within every bound the reader checks, with the "
                            "first layer this build takes; it plays no chess worth the name.");
    arguments.operand("FILE", "the network file to write", path);
    arguments.option("seed", "S", "the generator's seed, 0 to 4294967295 (default 1)", seed, 0, UINT32_MAX);
    arguments.option("buckets", "N", "output buckets, 1 to 16 (default 8)", buckets, 1, MaxNetworkBuckets);
    if (const auto status = arguments.parse(argc, argv)) return *status;
    std::string error;
    // On failure the reason comes back in error, and the command ends with FileWriteStatus,
    // distinct from the status parse returns for bad arguments.
    if (!writeNetworkFile(path, randomNetworkWeights(NetworkHidden, buckets, seed), error)) {
        std::fprintf(stderr, "random-network: %s\n", error.c_str());
        return FileWriteStatus;
    }
    // Reached only once the file is written; it repeats the values needed to make the same network
    // again.
    std::printf("%s: %d neurons a side, %d buckets, seed %u\n", path.c_str(), NetworkHidden, buckets, seed);
    return 0;
}

const ToolRegistration randomNetworkRegistration{"random-network", "random-network FILE [--seed S] [--buckets N]",
                                                 "a network file of seeded random weights, for speed measurements",
                                                 &runRandomNetwork};

}  // namespace

}  // namespace qev
