#pragma once
// The program's optional arguments, for the console and the XBoard mode (whose protocol
// cannot pass them): qev [--threads N] [--hash MIB]. Without any, every mode is as it
// always was: one thread and the default table.

#include <optional>
#include <string>

namespace qev {

class Engine;

inline constexpr const char* ProgramUsage = "usage: qev [--threads N] [--hash MIB]";

struct ProgramArguments {
    int threads = 1;
    int hashMebibytes = 0;  // 0: the default table; otherwise within the table's bounds
    // A note for standard error about an argument that was taken in part (a clamped count).
    std::string note;
};

// The arguments after the program's name; none when one is unknown or bad, with the reason in error.
std::optional<ProgramArguments> parseProgramArguments(int count, const char* const* arguments, std::string& error);

// Gives the engine the threads and the table the arguments ask for; false when the memory for
// the table is not there (the table then keeps its default size).
bool applyProgramArguments(const ProgramArguments& arguments, Engine& engine);

}  // namespace qev
