#pragma once
// Positions for the network to learn from: self-play games of the strong profile at a fixed
// number of nodes a move, from openings and random plies, each kept position written with the
// search's score and the game's result (tuning/TrainingData.h).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tuning/Openings.h"
#include "tuning/TrainingData.h"

namespace qev {

struct DataGenerationOptions {
    std::int64_t nodes = 5000;   // moves searched a move, as UCI's go nodes
    std::uint32_t seed = 1;      // the games' starts; the searches have no random element
    GameStarts starts;           // openings and random plies after them
    int jobs = 1;                // games at once, each on a thread of its own
    std::uint32_t firstGame = 0; // the number of the first game: a run split over machines
    std::uint32_t games = 0;     // games to play, 0 for as many as the positions take
    std::uint64_t positions = 0; // stop once the file holds this many, 0 for the games' count
    std::string network;         // the engines' network: a file, "none" for the hand-made evaluation, empty for the built-in one
};

// The limits of a game, each a named rule so the data's labels can be read with them in mind.
inline constexpr int DataGameMaxPlies = 400;        // longer games are drawn
inline constexpr int WinAdjudicationScore = 1000;   // centipawns a side is ahead by ...
inline constexpr int WinAdjudicationPlies = 6;      // ... in this many searches in a row: it has won
inline constexpr int DrawAdjudicationScore = 10;    // both sides within this of even ...
inline constexpr int DrawAdjudicationPlies = 12;    // ... in this many searches in a row ...
inline constexpr int DrawAdjudicationFromPly = 80;  // ... from this ply on: a draw

// One game's kept positions, every one labelled with the game's result.
struct GeneratedGame {
    std::uint32_t number = 0;
    std::vector<TrainingPosition> positions;
    int plies = 0;
    int result = 1;  // White's side
};

// The engines' network loads (or is empty); false with the reason.
bool dataNetworkLoads(const DataGenerationOptions& options, std::string& error);

// Plays game number of a run (its start: the options' openings and random plies for that
// number and seed) with a fresh engine's search state; deterministic for the options.
GeneratedGame playDataGame(const DataGenerationOptions& options, std::uint32_t number);

// What a run reports as it goes.
struct DataGenerationProgress {
    std::uint64_t positions = 0;  // in the file, those before the run included
    std::uint32_t games = 0;      // written by this run
};

// Appends the games from the first not yet in path (the game after its last record's, or the
// options' first game) in order, each game's records in one write, until the file holds the
// positions asked for or the games are played, or stop says so (asked on the calling thread
// only, a few times a second); the games under way are then dropped. False with a message for a
// file that cannot be read or written, or is torn.
bool generateData(const std::string& path, const DataGenerationOptions& options, const std::function<bool()>& stop,
                  const std::function<void(const DataGenerationProgress&)>& progress, std::string& error);

}  // namespace qev
