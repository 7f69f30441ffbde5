#include "tuning/Population.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "board/WordsAndNumbers.h"
#include "tuning/GameFile.h"
#include "tuning/ToolFiles.h"

namespace qev {

namespace {

// Far beyond every weight's range and the largest header, yet safe to multiply by 10
// in a 64-bit sum: a run of digits of any length cannot overflow.
constexpr long long ConversionLimit = 1000000000;

struct Line {
    bool present = false;  // false only at the end of the file
    bool empty = true;
    long long value = 0;
};

// The members file's own conversion, kept as the file has always been read: one line,
// converted as it goes: leading blanks, an optional sign, then the
// longest run of digits; anything after that is skipped. A carriage return right before
// the newline belongs to the line end, so files edited on Windows read the same.
Line readLine(std::FILE* file) {
    enum class Phase { Blanks, Digits, Rest } phase = Phase::Blanks;
    Line line;
    bool negative = false;
    bool pendingReturn = false;
    for (;;) {
        const int c = std::fgetc(file);
        if (c == EOF) break;
        line.present = true;
        if (c == '\n') break;
        if (pendingReturn) line.empty = false;
        pendingReturn = c == '\r';
        if (!pendingReturn) line.empty = false;
        switch (phase) {
        case Phase::Blanks:
            if (isBlank(static_cast<char>(c))) break;
            phase = Phase::Digits;
            if (c == '+' || c == '-') {
                negative = c == '-';
                break;
            }
            [[fallthrough]];
        case Phase::Digits:
            if (c >= '0' && c <= '9') {
                line.value = line.value * 10 + (c - '0');
                if (line.value > ConversionLimit) line.value = ConversionLimit;
            } else {
                phase = Phase::Rest;
            }
            break;
        case Phase::Rest:
            break;
        }
    }
    if (negative) line.value = -line.value;
    return line;
}

}  // namespace

double populationMean(const Population& members, std::uint32_t t) {
    double sum = 0.0;
    for (const EvaluationParameters& member : members) sum += member.tunableWeight(t);
    return sum * (1.0 / PopulationSize);
}

double populationDeviation(const Population& members, std::uint32_t t) {
    const double mean = populationMean(members, t);
    double squares = 0.0;
    for (const EvaluationParameters& member : members) {
        const double difference = member.tunableWeight(t) - mean;
        squares += difference * difference;
    }
    return std::sqrt(squares * (1.0 / (PopulationSize - 1)));
}

int readMembers(Population& members) {
    std::FILE* file = std::fopen(MembersFileName, "r");
    if (file == nullptr) return -1;
    int header = -1;
    bool headerRead = false;
    int m = 0;
    std::uint32_t t = 0;
    while (m < PopulationSize) {
        const Line line = readLine(file);
        if (!line.present) break;
        if (line.empty) continue;
        if (!headerRead) {
            header = static_cast<int>(line.value);
            headerRead = true;
            continue;
        }
        members[m].setTunableWeight(t, static_cast<double>(line.value));
        if (++t == TunableCount) {
            t = 0;
            ++m;
        }
    }
    if (m < PopulationSize) header = -1;
    std::fclose(file);
    return header;
}

EvaluationParameters membersAverage() {
    auto members = std::make_unique<Population>();
    readMembers(*members);
    EvaluationParameters average;
    for (std::uint32_t t = 0; t < TunableCount; ++t) average.setTunableWeight(t, populationMean(*members, t));
    return average;
}

void writeMembers(int header, const Population& members) { writeMembersFile(MembersFileName, header, members); }

void writeMembersFile(const std::string& path, int header, const Population& members) {
    const std::string temporary = path + ".new";  // MembersTemporaryFileName for the members file
    errno = 0;
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (file == nullptr) throw FileWriteError(path, std::strerror(errno));
    bool written = std::fprintf(file, "%d\n\n", header) > 0;
    for (const EvaluationParameters& member : members) {
        for (std::uint32_t t = 0; t < TunableCount && written; ++t)
            written = std::fprintf(file, "%d\n", member.tunableWeight(t)) > 0;
        written = written && std::fputc('\n', file) != EOF;
    }
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    // Only a complete file may take the old one's place; the next run trusts what it finds.
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string reason = errno != 0 ? std::strerror(errno) : "write error";
        std::remove(temporary.c_str());
        throw FileWriteError(path, reason);
    }
}

namespace {

constexpr std::string_view TotalLine = "TOTAL DESVIATION=";

// A run killed while it appended a block leaves its first lines; the next block must not
// follow them. Only a tail of block lines is cut, so a file of other text is never shortened.
void dropPartialBlock() {
    std::FILE* file = std::fopen(AverageFileName, "rb");
    if (file == nullptr) return;
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    std::fclose(file);
    std::size_t end = 0;  // just after the last complete block
    if (const std::size_t total = text.rfind(TotalLine); total != std::string::npos) {
        end = text.find('\n', total);
        if (end == std::string::npos) return;  // a total cut off: the reader leaves it out
        while (end < text.size() && text[end] == '\n') ++end;
    }
    if (end == text.size()) return;
    for (std::size_t line = end; line < text.size();) {
        std::size_t next = text.find('\n', line);
        if (next == std::string::npos) next = text.size();
        const std::string_view content = std::string_view(text).substr(line, next - line);
        const std::size_t colon = content.find(": default=");
        const bool blockLine = content.empty() || (colon != std::string_view::npos && colon > 0 &&
                                                   content.find_first_not_of("0123456789") == colon);
        if (!blockLine && next < text.size()) return;
        line = next + 1;
    }
    if (::truncate(AverageFileName, static_cast<off_t>(end)) != 0)
        throw FileWriteError(AverageFileName, std::strerror(errno));
}

}  // namespace

void writeAverageAndDeviation(const Population& members) {
    const EvaluationParameters defaults;
    std::string block;
    char line[128];
    double total = 0.0;
    for (std::uint32_t t = 0; t < TunableCount; ++t) {
        const double deviation = populationDeviation(members, t);
        std::snprintf(line, sizeof line, "%u: default=%d, av=%g, sd=%g\n", t + 1, defaults.tunableWeight(t),
                      populationMean(members, t), deviation);
        block += line;
        total += deviation;
    }
    std::snprintf(line, sizeof line, "\nTOTAL DESVIATION=%g\n\n\n", total);
    block += line;
    dropPartialBlock();
    // One write: a run stopped at any moment leaves the block whole or not at all.
    appendChecked(AverageFileName, block);
}

}  // namespace qev
