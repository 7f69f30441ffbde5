#pragma once

namespace qev {

class Engine;

// The XBoard (WinBoard) protocol on standard input and output for the rest of the run,
// logged to xboard.txt in the working directory. Returns the program's exit status
// after "quit" or at end of input; the caller then destroys the engine.
int runXBoard(Engine& engine);

}  // namespace qev
