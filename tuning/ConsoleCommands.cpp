#include "tuning/ConsoleCommands.h"

#include <cstdio>

#include "tuning/TestAndTune.h"
#include "tuning/ToolFiles.h"

namespace qev {

namespace {

// Runs one command of the tools; a file that cannot be written ends it, said after the games'
// output so the reason comes last.
int runChecked(void (TestAndTune::*command)(int), int count, SearchProfile profile) {
    TestAndTune tools;
    tools.searchProfile = profile;
    try {
        (tools.*command)(count);
    } catch (const FileWriteError& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "qev: %s\n", error.what());
        return FileWriteStatus;
    }
    return 0;
}

}  // namespace

int runTestCommand(int games, SearchProfile profile) { return runChecked(&TestAndTune::testGames, games, profile); }

int runEvolutionCommand(int generations, SearchProfile profile) {
    return runChecked(&TestAndTune::evolve, generations, profile);
}

}  // namespace qev
