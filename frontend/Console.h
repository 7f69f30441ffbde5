#pragma once

namespace qev {

// The console session on standard input and output; returns the program's exit status.
int runConsole();

}  // namespace qev
