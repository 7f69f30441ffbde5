#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace qev {

// Games done, matches done, elapsed time and an estimate of the rest, on standard error:
// one line rewritten in place on a terminal, a line per finished game otherwise. A tool that
// counts other things than games names them in unit.
class ProgressLine {
public:
    ProgressLine(bool shown, const char* tool, int totalGames, int totalMatches, const char* unit = "games",
                 std::FILE* consoleStream = stdout);

    // The games' console lines and the run's report, on consoleStream.
    void console(const std::string& text);
    void update(int gamesDone, int matchesDone);
    // Clears the line before other output reaches the terminal.
    void clear();
    // Ends the line; a note (why the run stopped) is printed even without the line.
    void finish(const char* note);

private:
    static std::string clock(std::int64_t milliseconds);

    bool shown;
    bool terminal;
    std::FILE* consoleStream;
    bool sharedTerminal;  // consoleStream is a terminal too
    bool consoleLineEnded = true;
    bool lineAdded = false;
    const char* tool;
    const char* unit;
    int totalGames;
    int totalMatches;
    std::int64_t started;
    int lastGames = -1;
    int lastMatches = -1;
    bool drawn = false;
};

}  // namespace qev
