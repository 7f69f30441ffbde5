#pragma once
// What the two position tuners, tune and tune-strong, read and report alike.

#include <cstdint>

#include "tools/ToolArguments.h"

namespace qev {

// --hold-out H: 0 for none, or 2 to 1000 (one in H checks the fit).
void addHoldOutOption(ToolArguments& arguments, const char* help, int& holdOut);
// Seconds since a time of nowMilliseconds(), for the tuners' timing lines.
double secondsSince(std::int64_t since);

}  // namespace qev
