#include "frontend/Console.h"

int main() { return qev::runConsole(); }
