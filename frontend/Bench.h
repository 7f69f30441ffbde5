#pragma once
// The bench: a fixed set of positions searched to a fixed depth, whose node total is the
// search's signature. qev bench and qev-tool bench both run it.

#include <cstdint>
#include <memory>

namespace qev {

class Engine;

// Fixed so that keys and tie-breaks, and with them every node count, repeat on every run.
inline constexpr std::uint32_t FixedSearchSeed = 20070521;
inline constexpr int DefaultBenchDepth = 7;
inline constexpr int MaxBenchDepth = 64;

// An engine whose board's keys are the same on every run: the board draws them from the
// generator as it is made, so the generator is seeded first.
std::unique_ptr<Engine> makeFixedEngine();

// A fresh game in the initial position with the generator fixed after the reset, which
// seeds it from the clock.
void startFixedGame(Engine& engine);

// Searches each position to depth on the engine (one made by makeFixedEngine, for the node
// total to repeat), one line each, then "<nodes> nodes <ms> ms <nps> nps". Every thread's
// moves are counted, so with several the speed is that of them all.
void runBench(Engine& engine, int depth);

}  // namespace qev
