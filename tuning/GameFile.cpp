/*
 * Writes the frame around each game in a game file, the tags before the moves and the newlines
 * after them, and repairs a file whose last game was cut off. A run calls closeInterruptedGame
 * before it opens the file for appending, then beginGame for each game, and endLastGame once at
 * the end.
 */
#include "tuning/GameFile.h"

#include "tuning/ToolFiles.h"

namespace qev {

std::tm localTime(std::time_t time) {
    // localtime_r fills this local structure, not the static one that localtime shares between its
    // callers.
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

void writeGameHeader(std::FILE* gameFile, int round, const char* white, const char* black,
                     std::time_t start, int moveLimitTag) {
    if (gameFile == nullptr) return;
    const std::tm local = localTime(start);
    char date[32];
    char time[32];
    std::strftime(date, sizeof date, "%Y.%m.%d", &local);
    std::strftime(time, sizeof time, "%X", &local);
    // The result tag is "*" because the header is written before the game is played.
    std::fprintf(gameFile,
                 "[Event \"QEVC Test\"]\n[Site \"Home\"]\n[Date \"%s\"]\n[Round \"%d\"]\n"
                 "[White \"%s\"]\n[Black \"%s\"]\n[Result \"*\"]\n[Time \"%s\"]\n",
                 date, round, white, black, time);
    if (moveLimitTag > 0) std::fprintf(gameFile, "[MoveLimit \"%d\"]\n", moveLimitTag);
    std::fputs("\n", gameFile);
}

void beginGame(std::FILE* gameFile, bool followsAGame, int round, const char* white, const char* black,
               std::time_t start) {
    if (gameFile == nullptr) return;
    if (followsAGame) std::fputs("\n\n", gameFile);
    writeGameHeader(gameFile, round, white, black, start);
}

void endLastGame(std::FILE* gameFile) {
    if (gameFile != nullptr) std::fputs("\n\n", gameFile);
}

std::string testTotals(int games, int engine1Wins, int engine2Wins) {
    char text[96];
    std::snprintf(text, sizeof text, "Engine 1 wins: %d\nEngine 2 wins: %d\nDraws: %d\n", engine1Wins, engine2Wins,
                  games - engine1Wins - engine2Wins);
    return text;
}

void closeInterruptedGame(const char* fileName) {
    // Binary mode, so that the offsets below count bytes.
    std::FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) return;
    // The end of the last game is within its last line, and no line of these files is this long.
    char tail[512];
    std::size_t size = 0;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long length = std::ftell(file);
        // A file of 2000 bytes is read from 1488 on, a shorter one than the buffer from its start.
        const long start = length > static_cast<long>(sizeof tail) ? length - static_cast<long>(sizeof tail) : 0;
        if (length > 0 && std::fseek(file, start, SEEK_SET) == 0) size = std::fread(tail, 1, sizeof tail, file);
    }
    std::fclose(file);
    std::size_t newlines = 0;
    while (newlines < size && tail[size - 1 - newlines] == '\n') ++newlines;
    if (newlines == size) return;  // empty: no game yet
    const char last = tail[size - 1 - newlines];
    const char* ending;
    // A tail of "*" and one newline lacks one more; moves ending in a space get "*" and two
    // newlines; moves cut off after a letter or digit get a space first, so the marker stands
    // apart.
    if (last == '*') ending = newlines >= 2 ? "" : newlines == 1 ? "\n" : "\n\n";  // the game ended
    else if (newlines > 0 || last == ' ') ending = "*\n\n";  // cut off after its tags or a line of moves
    else ending = " *\n\n";
    if (*ending == '\0') return;
    appendChecked(fileName, ending);
}

}  // namespace qev
