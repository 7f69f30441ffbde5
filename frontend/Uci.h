#pragma once

namespace qev {

class Engine;

// The UCI protocol on standard input and output for the rest of the run, entered when the
// console reads "uci". Returns the program's exit status after "quit" or at end of input;
// the caller then destroys the engine.
int runUci(Engine& engine);

}  // namespace qev
