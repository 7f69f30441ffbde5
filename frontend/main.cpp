#include <cstdio>
#include <string>

#include "frontend/Console.h"
#include "frontend/ProgramArguments.h"

int main(int argc, char** argv) {
    std::string error;
    const auto arguments = qev::parseProgramArguments(argc - 1, argv + 1, error);
    if (!arguments) {
        std::fprintf(stderr, "qev: %s\n%s\n", error.c_str(), qev::ProgramUsage);
        return 2;
    }
    if (!arguments->note.empty()) std::fprintf(stderr, "qev: %s\n", arguments->note.c_str());
    return qev::runConsole(*arguments);
}
