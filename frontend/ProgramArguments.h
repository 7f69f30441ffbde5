#pragma once
// The program's arguments: qev [--threads N] [--hash MIB] [--weights FILE] [--net FILE|none]
// [--search PROFILE] [--elo N] [uci | xboard | bench [DEPTH]], or qev --help. The options reach every mode,
// the XBoard one included, whose protocol cannot pass them. Without any, qev is the console as it
// always was: one thread, the default table, the built-in weights and the designed search.

#include <cstdint>
#include <optional>
#include <string>

#include "frontend/Bench.h"
#include "search/SearchProfile.h"

namespace qev {

class Engine;

inline constexpr const char* ProgramUsage =
    "usage: qev [--threads N] [--hash MIB] [--weights FILE] [--net FILE|none] [--search designed|strong]\n"
    "           [--elo N] [uci | xboard | bench [DEPTH]]\n"
    "       qev --help";

// What --help prints on standard output: the usage, then each command and option.
void printProgramHelp();

// The console unless a command word or --help says otherwise.
enum class ProgramCommand : std::uint8_t { Console, Help, Uci, XBoard, Bench };

struct ProgramArguments {
    ProgramCommand command = ProgramCommand::Console;
    int benchDepth = DefaultBenchDepth;
    int threads = 1;
    bool threadsGiven = false;  // --threads was on the command line
    int hashMebibytes = 0;  // 0: the default table; otherwise within the table's bounds
    std::string weightsFile;  // empty: the built-in weights
    std::string network;      // empty: the built-in network; a file, or none for the hand-made evaluation
    SearchProfile searchProfile = SearchProfile::Designed;
    std::optional<int> elo;  // a strength level for people, none for full strength
    // A note for standard error about an argument that was taken in part (a clamped count).
    std::string note;
};

// The arguments after the program's name; none when one is unknown or bad, with the reason in error.
std::optional<ProgramArguments> parseProgramArguments(int count, const char* const* arguments, std::string& error);

// Gives the engine the weights, the network, the table, the threads and the search profile the
// arguments ask for. False, with the reason in error, when the weights file or the network file is
// refused; a table whose memory is not there only leaves a note, and the default table.
bool applyProgramArguments(const ProgramArguments& arguments, Engine& engine, std::string& error, std::string& note);
// The same, with its messages on standard error: the note, or the reason the program then ends
// with status 2 (false).
bool setUpEngine(const ProgramArguments& arguments, Engine& engine);

}  // namespace qev
