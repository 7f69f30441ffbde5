#pragma once
// The program's optional arguments, for the console and the XBoard mode (whose protocol
// cannot pass them): qev [--threads N] [--hash MIB] [--weights FILE]. Without any, every mode
// is as it always was: one thread, the default table and the built-in weights.

#include <optional>
#include <string>

namespace qev {

class Engine;

inline constexpr const char* ProgramUsage = "usage: qev [--threads N] [--hash MIB] [--weights FILE]";

struct ProgramArguments {
    int threads = 1;
    int hashMebibytes = 0;  // 0: the default table; otherwise within the table's bounds
    std::string weightsFile;  // empty: the built-in weights
    // A note for standard error about an argument that was taken in part (a clamped count).
    std::string note;
};

// The arguments after the program's name; none when one is unknown or bad, with the reason in error.
std::optional<ProgramArguments> parseProgramArguments(int count, const char* const* arguments, std::string& error);

// Gives the engine the weights, the table and the threads the arguments ask for. False, with
// the reason in error, when the weights file is refused (the engine then keeps the built-in
// weights); a table whose memory is not there only leaves a note, and the default table.
bool applyProgramArguments(const ProgramArguments& arguments, Engine& engine, std::string& error, std::string& note);

}  // namespace qev
