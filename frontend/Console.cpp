#include "frontend/Console.h"

#include <cstdio>

namespace qev {

int runConsole() {
    std::printf("\nQEV Chess engine, \"Vexmoor\"\nversion 0.8 rev 4 KX, 21/5/07\n\n\"help\" displays a list of commands.\n\n");
    return 0;
}

}  // namespace qev
