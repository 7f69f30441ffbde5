#pragma once
// What the tools that play games with workers share: the program a worker runs, the number of
// cores, and the worker commands for other machines.

#include <string>
#include <vector>

#include "tuning/GameOrder.h"

namespace qev {

// This very program, wherever it was started from; empty when it cannot be found.
std::string programPath();
// The program for the workers to run: programPath(), or empty after saying so on standard
// error under the tool's name.
std::string workerProgram(const char* tool);
int cores();
// A word the shell passes on unchanged: in single quotes.
std::string shellQuoted(const std::string& word);
// One worker command a line, for a tool that runs commands on other machines. Without
// --start, each game's header gives the time the worker started it; each names its move limit
// in its record, since its output makes a file of its own.
void printWorkerCommands(std::vector<GameOrder>& orders);

}  // namespace qev
