#pragma once
// The strong search's constants tuned by self-play: simultaneous perturbation stochastic
// approximation. Each pair of games (one with each colour, from the same start) plays the
// current values nudged one way against them nudged the other way, every constant at once with
// a random sign, and moves the values towards the side that scored. The nudges and the steps
// shrink over the run as the usual schedule has them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "search/StrongConstants.h"
#include "tuning/ParallelTuning.h"

namespace qev {

struct SpsaSchedule {
    int pairs = 0;  // the run's length, over which the nudges and steps shrink
    double alpha = 0.602;   // how fast the step shrinks
    double gamma = 0.101;   // how fast the nudge shrinks
    double stability = 0.1; // A, the steps' damping, as a share of the pairs
    // The last step for a result of one point, in nudges, over the nudge (fishtest's r_end).
    double learningRate = 0.002;
};

// Where a run stands: the pairs it has taken in and its estimate of each constant.
struct SpsaState {
    int pairs = 0;        // of the run
    int pairsPlayed = 0;  // taken in
    std::array<double, StrongParameterCount> values{};

    // A run's start: the shipped values.
    static SpsaState start(int pairs);
    // The estimate, each value rounded and kept in its range.
    StrongParameters rounded() const;
};

// The two sides of pair k (from 1): the nudge of each constant (TunableConstant::step at
// the end of the run, larger before) with the sign drawn from the seed and k alone.
struct SpsaPair {
    int number = 0;
    StrongParameters plus;
    StrongParameters minus;
    std::array<int, StrongParameterCount> signs{};  // +1 or -1
    std::array<double, StrongParameterCount> nudges{};
};
SpsaPair spsaPair(const SpsaState& state, const SpsaSchedule& schedule, std::uint32_t seed, int pair);

// Takes in a pair's result (plus's points less minus's, from -2 to 2): each value moves by the
// step of the pair over its nudge, times the result and its sign, within its range.
void spsaUpdate(SpsaState& state, const SpsaSchedule& schedule, const SpsaPair& pair, int result);

// The state's file: "pairs P of N", then "Name value" a line in StrongParameter's order, the
// values exact (read back to the same double).
std::string spsaStateText(const SpsaState& state);
std::optional<SpsaState> readSpsaState(std::string_view text, std::string& error);

struct SpsaOptions {
    // The games: jobs, move time and move limit, seed, starts, network (engine1Network for both).
    ParallelOptions games;
    SpsaSchedule schedule;
    // Rewritten after every pair, so that a run stopped resumes from it.
    std::string statePath = "spsa.txt";
};

// Plays the schedule's pairs from state (the file's, or a fresh start), state updated and
// written after each; the pairs still being played when it stops are lost. Exit statuses as a
// test's: 0, 1 when a worker failed, 128 + the signal when stopped, FileWriteStatus when the
// state's file could not be written.
int runSpsa(const SpsaOptions& options, SpsaState& state, GamePlayer& player);

}  // namespace qev
