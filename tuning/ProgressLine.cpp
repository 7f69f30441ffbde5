/*
 * Shows a tool's progress on standard error while its ordinary text goes to consoleStream, and
 * keeps the two apart when both share a terminal. console() removes a drawn progress line before
 * it writes, and update() ends a half-written console line with an extra newline, which the next
 * console() call makes up for. The flags drawn, consoleLineEnded and lineAdded carry this between
 * calls.
 */
#include "tuning/ProgressLine.h"

#include <unistd.h>

#include <cstdio>

#include "search/Search.h"

namespace qev {

ProgressLine::ProgressLine(bool shown, const char* tool, int totalGames, int totalMatches, const char* unit,
                           std::FILE* consoleStream)
    : shown(shown), terminal(isatty(STDERR_FILENO) == 1), consoleStream(consoleStream),
      sharedTerminal(terminal && isatty(fileno(consoleStream)) == 1),
      tool(tool), unit(unit), totalGames(totalGames), totalMatches(totalMatches), started(nowMilliseconds()) {}

void ProgressLine::console(const std::string& text) {
    clear();
    // On a terminal shared with the line, the line was given a line of its own.
    const char* rest = text.c_str();
    // When update() has already broken the line after "...", a text of "\nGame 2" loses its
    // leading newline here; otherwise a blank line would appear.
    if (lineAdded && *rest == '\n') ++rest;
    lineAdded = false;
    std::fputs(rest, consoleStream);
    std::fflush(consoleStream);
    if (!text.empty()) consoleLineEnded = text.back() == '\n';
}

void ProgressLine::update(int gamesDone, int matchesDone) {
    if (!shown) return;
    const bool changed = gamesDone != lastGames || matchesDone != lastMatches;
    lastGames = gamesDone;
    lastMatches = matchesDone;
    // Off a terminal an unchanged count prints nothing, so a polling caller does not fill a log;
    // on one the line is redrawn to advance the clock.
    if (!terminal && !changed) return;
    if (sharedTerminal && !consoleLineEnded) {
        // Rewriting the line must not wipe a game's line of dots.
        std::fputc('\n', consoleStream);
        std::fflush(consoleStream);
        consoleLineEnded = lineAdded = true;
    }
    const std::int64_t elapsed = nowMilliseconds() - started;
    char matches[48] = "";
    if (totalMatches > 0) std::snprintf(matches, sizeof matches, ", %d/%d matches", matchesDone, totalMatches);
    char left[48] = ", time left unknown";
    if (gamesDone > 0) {
        // The mean time per game so far, times the games left: 3 of 12 games in 60000 ms give
        // 60000 * 9 / 3 = 180000, shown as 3:00.
        const std::int64_t rest = elapsed * (totalGames - gamesDone) / gamesDone;
        std::snprintf(left, sizeof left, ", about %s left", clock(rest).c_str());
    }
    std::fprintf(stderr, "%s%s: %d/%d %s%s, %s elapsed%s%s", terminal ? "\r\033[K" : "", tool, gamesDone,
                 totalGames, unit, matches, clock(elapsed).c_str(), left, terminal ? "" : "\n");
    std::fflush(stderr);
    drawn = terminal;
}

void ProgressLine::clear() {
    if (!drawn) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawn = false;
}

void ProgressLine::finish(const char* note) {
    if (drawn) std::fputc('\n', stderr);
    if (note != nullptr) std::fprintf(stderr, "%s: %s\n", tool, note);
    std::fflush(stderr);
    drawn = false;
}

std::string ProgressLine::clock(std::int64_t milliseconds) {
    const long long seconds = milliseconds / 1000;
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

}  // namespace qev
