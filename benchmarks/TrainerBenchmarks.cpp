// The network trainer's speed: epochs over the positions of seeded random games with random
// labels, 256 neurons a side, on one thread or many; the report's items are positions.
#include <benchmark/benchmark.h>

#include <vector>

#include "tests/support/TrainingSets.h"
#include "tuning/NetworkTrainer.h"

namespace qev {
namespace {

// Arguments: threads, output buckets.
void TrainEpoch(benchmark::State& state) {
    static const std::vector<TrainingPosition> positions =
        testing::randomGamePositions(2000, 100, 1, testing::Labels::Random);
    TrainerSettings settings;
    settings.threads = static_cast<int>(state.range(0));
    settings.epochs = 1000;  // a schedule longer than the benchmark, which steps as a run does
    NetworkTrainer trainer(randomNetwork(256, static_cast<int>(state.range(1)), 1), settings, positions.size());
    for (auto _ : state) benchmark::DoNotOptimize(trainer.trainEpoch(positions));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(positions.size()));
}
BENCHMARK(TrainEpoch)->ArgNames({"threads", "buckets"})->Args({1, 1})->Args({14, 1})->Args({14, 8})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qev
