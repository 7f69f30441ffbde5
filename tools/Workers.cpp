/*
 * Finds what is needed to start workers, namely this executable's path and the core count, and
 * prints worker commands for use elsewhere. The path comes from the running process, so a worker
 * is the same program as its parent. printWorkerCommands joins that path and each order's
 * arguments into one line, quoting them for the shell.
 */
#include "tools/Workers.h"

#include <unistd.h>

#include <climits>
#include <cstdio>

#include "tuning/WorkerPool.h"

namespace qev {

std::string shellQuoted(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) {
        // A single quote cannot stand inside single quotes, so the word is closed, an escaped
        // quote added and the word reopened: it's becomes 'it'\''s'.
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

std::string programPath() {
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    return std::string(path, static_cast<std::size_t>(length));
}

std::string workerProgram(const char* tool) {
    std::string program = programPath();
    if (program.empty()) std::fprintf(stderr, "%s: cannot find the program to run as a worker\n", tool);
    return program;
}

int cores() {
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 1;
}

void printWorkerCommands(std::vector<GameOrder>& orders) {
    const std::string program = shellQuoted(programPath());
    for (GameOrder& order : orders) {
        order.moveLimitTag = true;
        std::string line = program + " " + WorkerCommand;
        const std::vector<std::string> arguments = orderArguments(order);
        // The arguments come in pairs of option and value, so leaving out --start drops its value
        // with it.
        for (std::size_t i = 0; i < arguments.size(); i += 2) {
            if (arguments[i] == "--start") continue;
            for (std::size_t word = i; word < i + 2; ++word) {
                line += ' ';
                line += shellQuoted(arguments[word]);
            }
        }
        std::printf("%s\n", line.c_str());
    }
}

}  // namespace qev
