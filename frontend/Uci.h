#pragma once

namespace qev {

class Engine;

// How the protocol begins: after the console read the GUI's "uci", which is answered at once,
// or at the program's start (qev uci), where the GUI's own "uci" is the first line.
enum class UciStart : unsigned char { AfterConsole, AtProgramStart };

// The UCI protocol on standard input and output for the rest of the run. Returns the
// program's exit status after "quit" or at end of input; the caller then destroys the engine.
int runUci(Engine& engine, UciStart start = UciStart::AfterConsole);

}  // namespace qev
