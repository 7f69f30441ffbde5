#pragma once
// The options of the sequential test, shared by "test" and "score":
// --sprt ELO0 ELO1 [--alpha A] [--beta B].

#include <optional>

#include "tuning/Sprt.h"

namespace qev {

struct SprtArguments {
    std::optional<SprtTest> test;
    bool hypothesesGiven = false;  // --sprt itself
};

enum class SprtOption { NotOurs, Read, Bad };

// Reads the option at argv[i] when it is one of the test's, with its values (i moves past
// them); Bad after printing why.
SprtOption readSprtOption(int argc, char** argv, int& i, SprtArguments& arguments);
// After all options: --alpha or --beta without --sprt is refused, with a message.
bool sprtArgumentsComplete(const SprtArguments& arguments);

}  // namespace qev
