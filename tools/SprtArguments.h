#pragma once
// The options of the sequential test, shared by "test" and "score":
// [--sprt ELO0 ELO1] [--alpha A] [--beta B].

#include <optional>

#include "tools/ToolArguments.h"
#include "tuning/Sprt.h"

namespace qev {

struct SprtArguments {
    SprtTest test;
    bool hypothesesGiven = false;  // --sprt itself
    bool errorRateGiven = false;   // --alpha or --beta
};

// Declares the three options, bound to sprt; sprtHelp says what the command does with the test.
void addSprtOptions(ToolArguments& arguments, SprtArguments& sprt, const char* sprtHelp);
// After parse: the test asked for, if any; ToolUsageError, with a message, for --alpha or --beta
// without --sprt.
std::optional<int> finishSprtArguments(const ToolArguments& arguments, const SprtArguments& sprt,
                                       std::optional<SprtTest>& test);

}  // namespace qev
