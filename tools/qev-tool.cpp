/*
 * Looks up the first argument in a table of commands and passes the rest to the matching function,
 * whose result becomes the exit status. The table is filled by ToolRegistration objects during
 * static construction, so a new command needs no change here. The other functions are shared by
 * the commands: they read numbers, positions and files, and report a bad command line with the
 * status for it.
 */
#include <cmath>
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/Board.h"
#include "board/WordsAndNumbers.h"
#include "tools/Tool.h"

namespace qev {

namespace {

struct ToolEntry {
    const char* name;
    const char* usage;
    const char* summary;
    ToolFunction run;
};

// Filled by static registrations before main runs; a fixed array keeps it allocation-free.
ToolEntry registry[32];
// Constant initialization sets this to zero before any registration's constructor runs, whichever
// source file that is in.
int registryCount = 0;

// Registrations from different source files arrive in no fixed order, so both listings sort by
// name first.
void sortRegistry() {
    std::sort(registry, registry + registryCount,
              [](const ToolEntry& a, const ToolEntry& b) { return std::strcmp(a.name, b.name) < 0; });
}

// After a bad command line: every command's synopsis.
void printUsage() {
    std::fprintf(stderr, "usage: qev-tool COMMAND [ARGS]; qev-tool COMMAND --help describes a command\n");
    sortRegistry();
    for (int i = 0; i < registryCount; ++i)
        if (registry[i].usage != nullptr) std::fprintf(stderr, "  qev-tool %s\n", registry[i].usage);
}

// Asked for: a line for each command.
void printHelp() {
    std::printf("usage: qev-tool COMMAND [ARGS]\n"
                "       qev-tool --help\n"
                "The developer's tool beside qev; qev-tool COMMAND --help describes a command and its options.\n");
    sortRegistry();
    for (int i = 0; i < registryCount; ++i)
        if (registry[i].usage != nullptr) std::printf("  %-12s %s\n", registry[i].name, registry[i].summary);
    std::printf("  %-12s %s\n", "-h, --help", "prints this help");
}

}  // namespace

// The table has room for 32 entries, and a registration beyond that is not entered. Only the
// pointers are stored, so the texts must last as long as the program.
ToolRegistration::ToolRegistration(const char* name, const char* usage, const char* summary, ToolFunction run) {
    if (registryCount < static_cast<int>(std::size(registry))) registry[registryCount++] = {name, usage, summary, run};
}

bool loadPosition(Board& board, const char* fen) {
    if (fen == nullptr) return true;  // a new Board already holds the initial position
    std::string error;
    if (board.setFromFen(fen, error)) return true;
    std::fprintf(stderr, "qev-tool: bad FEN \"%s\": %s\n", fen, error.c_str());
    return false;
}

std::optional<long long> parseInteger(std::string_view text) {
    // The tool's arguments are plain integers: no plus sign, and no more digits than fit.
    if (text.starts_with('+')) return std::nullopt;
    const auto number = readDecimal(text);
    if (!number || number->tooLarge) return std::nullopt;
    return number->value;
}

std::optional<double> parseReal(std::string_view text) {
    // strtod needs a terminating zero, which a string_view does not promise, hence the copy.
    const std::string word(text);
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    // The whole word must be used up: "1.5x" stops one character short and is refused. An empty
    // word would pass that test, so it has its own, and isfinite turns away "inf", "nan" and
    // overflows such as "1e999".
    if (word.empty() || end != word.c_str() + word.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

bool readWholeFile(const char* path, std::string& text, std::string& reason) {
    // Cleared so that an error left by an earlier call is not given as the reason for a failed
    // read.
    errno = 0;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        reason = std::strerror(errno);
        return false;
    }
    text.clear();
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    // Reading a directory fails here, not at the open.
    const bool failed = std::ferror(file) != 0;
    // The reason is taken before fclose, which may change errno.
    if (failed) reason = errno != 0 ? std::strerror(errno) : "read error";
    std::fclose(file);
    return !failed;
}

// Returns the status for a bad command line, so a caller can report and leave in one return
// statement.
int usageError(const char* format, ...) {
    std::fprintf(stderr, "qev-tool: ");
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fprintf(stderr, "\n");
    return ToolUsageError;
}

}  // namespace qev

int main(int argc, char** argv) {
    using namespace qev;
    if (argc < 2) {
        printUsage();
        return ToolUsageError;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        printHelp();
        return 0;
    }
    // Commands hidden from the listings are matched too. The function sees only what follows its
    // name: for "qev-tool test 100 --jobs 4", argc goes from 5 to 3 and argv starts at "100".
    for (int i = 0; i < registryCount; ++i) {
        if (std::strcmp(argv[1], registry[i].name) == 0) return registry[i].run(argc - 2, argv + 2);
    }
    std::fprintf(stderr, "qev-tool: unknown command \"%s\"\n", argv[1]);
    printUsage();
    return ToolUsageError;
}
