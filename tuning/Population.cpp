#include "tuning/Population.h"

#include <cmath>
#include <cstdio>

#include "frontend/Words.h"
#include "tuning/GameFile.h"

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

void writeMembers(int header, const Population& members) { writeMembersFile(MembersFileName, header, members); }

bool writeMembersFile(const std::string& path, int header, const Population& members) {
    const std::string temporary = path + ".new";  // MembersTemporaryFileName for the members file
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (file == nullptr) return false;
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
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

void writeAverageAndDeviation(const Population& members) {
    std::FILE* file = openLineBuffered(AverageFileName, "a");
    if (file == nullptr) return;
    const EvaluationParameters defaults;
    double total = 0.0;
    for (std::uint32_t t = 0; t < TunableCount; ++t) {
        const double deviation = populationDeviation(members, t);
        std::fprintf(file, "%u: default=%d, av=%g, sd=%g\n", t + 1, defaults.tunableWeight(t),
                     populationMean(members, t), deviation);
        total += deviation;
    }
    std::fprintf(file, "\nTOTAL DESVIATION=%g\n\n\n", total);
    std::fclose(file);
}

}  // namespace qev
