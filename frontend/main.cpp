#include <cstdio>
#include <memory>
#include <string>

#include "frontend/Bench.h"
#include "frontend/Console.h"
#include "frontend/Engine.h"
#include "frontend/ProgramArguments.h"
#include "frontend/Uci.h"
#include "frontend/XBoard.h"

int main(int argc, char** argv) {
    using qev::ProgramCommand;
    std::string error;
    const auto arguments = qev::parseProgramArguments(argc - 1, argv + 1, error);
    if (!arguments) {
        std::fprintf(stderr, "qev: %s\n%s\n", error.c_str(), qev::ProgramUsage);
        return 2;
    }
    if (arguments->command == ProgramCommand::Help) {
        qev::printProgramHelp();
        return 0;
    }
    if (!arguments->note.empty()) std::fprintf(stderr, "qev: %s\n", arguments->note.c_str());
    if (arguments->command == ProgramCommand::Console) return qev::runConsole(*arguments);

    // The bench's engine has the fixed keys, so its node total is qev-tool's.
    const auto engine =
        arguments->command == ProgramCommand::Bench ? qev::makeFixedEngine() : std::make_unique<qev::Engine>();
    if (!qev::setUpEngine(*arguments, *engine)) return 2;
    switch (arguments->command) {
        case ProgramCommand::Bench:
            qev::runBench(*engine, arguments->benchDepth);
            return 0;
        case ProgramCommand::Uci:
            return qev::runUci(*engine, qev::UciStart::AtProgramStart);
        default:
            // The mode opens with the empty line it prints after the console's prompt too, which a GUI ignores.
            return qev::runXBoard(*engine);
    }
}
