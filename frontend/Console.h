#pragma once

#include "frontend/ProgramArguments.h"

namespace qev {

// The console session on standard input and output; returns the program's exit status.
int runConsole(const ProgramArguments& arguments = {});

}  // namespace qev
