/*
 * Turns lines of a FEN and a label into checked positions and on into the tuner's records, and
 * writes such lines back out. readLabelledFile loads the bytes and hands them to
 * parseLabelledPositions, which passes line after line to readLine, with one shared Board as the
 * judge of the FENs. tuningPositions sets the same FENs on a board again without looking at the
 * result, so it belongs after a successful parse. splitWords and readCounter serve both the parser
 * and fenPlies.
 */
#include "tuning/LabelledPositions.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

#include "board/Board.h"

namespace qev {

namespace {

constexpr int FenFields = 6;

// Splits on blanks; at most limit words, and one more to tell that there were too many.
int splitWords(std::string_view text, std::string_view* words, int limit) {
    int count = 0;
    std::size_t at = 0;
    while (count <= limit) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
        if (at == text.size()) break;
        std::size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
        // The word past the limit is counted but not stored, so the caller's array is not overrun:
        // "a b c" with limit 2 fills two entries and returns 3.
        if (count < limit) words[count] = text.substr(at, end - at);
        ++count;
        at = end;
    }
    return count;
}

// The whole word must be the number: "12x" leaves end before the x and fails, and a value too
// large for long long comes back as an error.
bool readCounter(std::string_view text, long long low, long long& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= low;
}

std::string readLine(std::string_view line, Board& board, LabelledPosition& position) {
    std::string_view words[FenFields + 1];
    if (splitWords(line, words, FenFields + 1) != FenFields + 1) return "expected a FEN of six fields and a label";
    // Joined again with single blanks, so tabs or runs of blanks in the file do not reach the
    // stored FEN.
    position.fen.clear();
    for (int field = 0; field < FenFields; ++field) {
        if (field > 0) position.fen += ' ';
        position.fen += words[field];
    }
    long long counter = 0;
    if (!readCounter(words[4], 0, counter))
        return "the halfmove clock must be an integer from 0, not \"" + std::string(words[4]) + "\"";
    if (!readCounter(words[5], 1, counter))
        return "the fullmove number must be an integer from 1, not \"" + std::string(words[5]) + "\"";
    std::string error;
    if (!board.setFromFen(position.fen, error)) return "bad FEN \"" + position.fen + "\": " + error;
    const std::string_view label = words[FenFields];
    double value = 0;
    const auto [end, failure] = std::from_chars(label.data(), label.data() + label.size(), value);
    // Written so that a NaN fails too.
    if (failure != std::errc() || end != label.data() + label.size() || !(value >= 0.0 && value <= 1.0))
        return "the label must be a number from 0 to 1, not \"" + std::string(label) + "\"";
    position.label = value;
    return {};
}

}  // namespace

bool parseLabelledPositions(std::string_view text, const std::string& name, std::vector<LabelledPosition>& positions,
                            std::string& error) {
    // Constructing a board draws its keys from the generator: one for the whole file.
    auto board = std::make_unique<Board>();
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline has end at npos: substr took the rest, and the whole text
        // goes, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Counted before the skips below, so comments and blank lines keep the number in step with
        // the file.
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        LabelledPosition position;
        position.line = number;
        const std::string reason = readLine(line, *board, position);
        if (!reason.empty()) {
            // Positions from earlier lines are already in the vector and stay there.
            error = name + ":" + std::to_string(number) + ": " + reason;
            return false;
        }
        positions.push_back(std::move(position));
    }
    return true;
}

bool readLabelledFile(const std::string& path, std::vector<LabelledPosition>& positions, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    // A directory opens but cannot be read.
    const bool failed = std::ferror(file) != 0;
    // Saved before fclose, which may set errno itself.
    const int reason = errno;
    std::fclose(file);
    if (failed) {
        error = "cannot read " + path + ": " + std::strerror(reason);
        return false;
    }
    return parseLabelledPositions(text, path, positions, error);
}

std::string labelledLine(std::string_view fen, double label) {
    char text[16];
    std::snprintf(text, sizeof text, "%.4f", label);
    std::string number = text;
    // 0.5000 reads as 0.5, and a game's result as 1, 0.5 or 0.
    while (number.back() == '0') number.pop_back();
    // 1.0000 has become "1." by now; the point kept the loop above from eating zeros in front of
    // it.
    if (number.back() == '.') number.pop_back();
    return std::string(fen) + " " + number + "\n";
}

int fenPlies(std::string_view fen) {
    std::string_view words[FenFields];
    if (splitWords(fen, words, FenFields) != FenFields) return 0;
    long long fullmove = 0;
    if (!readCounter(words[5], 1, fullmove)) return 0;
    // Checked before doubling, so a huge move number cannot overflow. The second bound catches the
    // rest: move 16385 with White to move gives 32768, cut to 32767.
    if (fullmove > INT16_MAX) return INT16_MAX;
    // Move 3 with Black to move gives (3 - 1) * 2 + 1 = 5.
    const long long plies = (fullmove - 1) * 2 + (words[1] == "b" ? 1 : 0);
    return plies > INT16_MAX ? INT16_MAX : static_cast<int>(plies);
}

std::vector<TuningPosition> tuningPositions(const std::vector<LabelledPosition>& positions) {
    auto board = std::make_unique<Board>();
    std::vector<TuningPosition> converted;
    converted.reserve(positions.size());
    std::string error;
    for (const LabelledPosition& position : positions) {
        board->setFromFen(position.fen, error);
        converted.push_back(tuningPosition(*board, fenPlies(position.fen), position.label));
    }
    return converted;
}

}  // namespace qev
