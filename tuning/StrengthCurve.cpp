/*
 * Picks which generations of an evolution to test, builds the weights for one of them, and writes
 * and reads the table of match results. The table is both a report and the stored form of the
 * points: strengthTable derives the score, Elo and interval from the counts, and readStrengthTable
 * takes back only the counts. The heading and the order of the first five columns must therefore
 * stay the same in both functions.
 */
#include "tuning/StrengthCurve.h"

#include <cmath>
#include <cstdio>

#include "tuning/MatchScore.h"

namespace qev {

namespace {

// The reader skips the first line only if it equals this text exactly; a table with another
// heading is rejected as a bad line.
constexpr const char* Heading = "generation  games   wins losses  draws   score     Elo       95% interval\n";

std::string signedNumber(double value) {
    if (std::isnan(value)) return "-";
    if (std::isinf(value)) return value > 0 ? "+inf" : "-inf";
    char text[24];
    // Adding 0.0 makes a negative zero positive, so it prints as "+0.0" and not "-0.0".
    std::snprintf(text, sizeof text, "%+.1f", value + 0.0);
    return text;
}

}  // namespace

std::vector<int> chosenGenerations(int blocks, int every) {
    std::vector<int> chosen;
    // A step of 0 would keep the loop below from ending.
    if (every < 1) every = 1;
    for (int g = 0; g < blocks; g += every) chosen.push_back(g);
    // With 10 blocks and every = 4 the loop gives 0, 4, 8, and 9 is added here. The test on blocks
    // comes first because back() needs a vector that is not empty.
    if (blocks > 0 && chosen.back() != blocks - 1) chosen.push_back(blocks - 1);
    return chosen;
}

EvaluationParameters blockWeights(const StatisticsBlock& block) {
    EvaluationParameters weights;
    for (std::uint32_t t = 0; t < TunableCount; ++t) weights.setTunableWeight(t, block.means[t]);
    return weights;
}

std::string strengthTable(const std::vector<StrengthPoint>& points) {
    std::string table = Heading;
    for (const StrengthPoint& point : points) {
        const EloEstimate elo = estimateElo(point.wins, point.losses, point.draws);
        const int games = point.wins + point.losses + point.draws;
        char score[16] = "-";
        if (games > 0) std::snprintf(score, sizeof score, "%.1f%%", 100 * elo.score);
        const std::string interval = games == 0 ? "-" : signedNumber(elo.low) + " to " + signedNumber(elo.high);
        char line[160];
        std::snprintf(line, sizeof line, "%10d %6d %6d %6d %6d %7s %7s %18s\n", point.generation, games, point.wins,
                      point.losses, point.draws, score, signedNumber(elo.elo).c_str(), interval.c_str());
        table += line;
    }
    return table;
}

std::vector<StrengthPoint> readStrengthTable(std::string_view text, std::string& error) {
    std::vector<StrengthPoint> points;
    int lineNumber = 0;
    while (!text.empty()) {
        // The last line may lack its newline: find then gives npos, which is cut down to the
        // length of the text.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string line(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        ++lineNumber;
        if (lineNumber == 1 && line + "\n" == Heading) continue;
        if (line.find_first_not_of(" \r") == std::string::npos) continue;
        StrengthPoint point;
        // The game count is redundant and serves as a check: "3 100 40 30 30" passes because 40 +
        // 30 + 30 = 100. The error is written only on failure, and it is what tells a bad table
        // from an empty one, as both return no points.
        int games = 0, used = 0;
        // The score and the Elo follow from the counts, so only the counts are read.
        if (std::sscanf(line.c_str(), "%d %d %d %d %d%n", &point.generation, &games, &point.wins, &point.losses,
                        &point.draws, &used) != 5 ||
            point.generation < 0 || point.wins < 0 || point.losses < 0 || point.draws < 0 ||
            games != point.wins + point.losses + point.draws) {
            error = "line " + std::to_string(lineNumber) + " is not the strength table's: \"" + line + "\"";
            return {};
        }
        points.push_back(point);
    }
    return points;
}

}  // namespace qev
