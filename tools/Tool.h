#pragma once
// qev-tool: a developer tool beside the engine. Each subcommand lives in its own
// file and registers itself with a ToolRegistration at start-up.

#include <optional>
#include <string>
#include <vector>
#include <string_view>

namespace qev {

class Board;
struct StatisticsBlock;
struct PgnFile;

// Arguments after the subcommand name; returns the exit status.
using ToolFunction = int (*)(int argc, char** argv);

// The usage is the command's synopsis, the summary its line in "qev-tool --help". A null usage
// keeps a subcommand out of both lists: one the tools run themselves.
struct ToolRegistration {
    ToolRegistration(const char* name, const char* usage, const char* summary, ToolFunction run);
};

// Exit status for a bad argument or FEN.
inline constexpr int ToolUsageError = 2;

// Sets the board from a FEN, or to the initial position when fen is null;
// prints the reason and returns false on a bad FEN.
bool loadPosition(Board& board, const char* fen);
std::optional<long long> parseInteger(std::string_view text);
// The whole text as a finite real number.
std::optional<double> parseReal(std::string_view text);
// The whole of a file; false with the reason when it cannot be read (a directory included).
bool readWholeFile(const char* path, std::string& text, std::string& reason);
// The games of game files, those without a move limit of their own given moveLimit (0: none).
// A file that cannot be read, or that holds text but no game, ends the command (the exit status
// after a message); an empty one is named in emptyFiles.
std::optional<int> readGameFiles(const std::vector<std::string>& names, int moveLimit, std::vector<PgnFile>& files,
                                 std::vector<std::string>& emptyFiles);
// The complete blocks of a statistics file, its broken blocks warned of on standard error; an
// exit status after the message when the file cannot be read or holds no complete block.
std::optional<int> readStatisticsFile(const std::string& path, std::vector<StatisticsBlock>& blocks);
// Prints "qev-tool: <message>" on standard error and returns ToolUsageError.
int usageError(const char* format, ...);

}  // namespace qev
