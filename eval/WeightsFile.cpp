/*
 * Turns weight sets into lines of text and back, and moves that text to and from disk. Both
 * formats, one value or two per name, are read the same way: forEachWeightLine cuts the text into
 * a name and the rest, and a lambda in each reader checks them and stores the values in a local
 * copy. That copy replaces the caller's set only once every expected name has been seen. The file
 * functions wrap the text functions, adding the path to a parse error on reading and going through
 * writeText on writing.
 */
#include "eval/WeightsFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace qev {

namespace {

// Carriage return counts as blank because files are opened in binary mode, so a line ending in CR
// LF still reaches the parser without its CR.
bool isBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlankChar(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlankChar(text.back())) text.remove_suffix(1);
    return text;
}

// A plain decimal integer, optionally negative, of a size that fits any weight's range check.
bool readInteger(std::string_view text, long long& value) {
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    // Tested after the sign is gone, so a lone "-" is refused. Twelve digits give at most
    // 999999999999, which long long holds, so the loop below cannot overflow.
    if (text.empty() || text.size() > 12) return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (negative) value = -value;
    return true;
}

// The first field of a line and what follows it, blanks trimmed.
std::pair<std::string_view, std::string_view> firstField(std::string_view line) {
    // With "rookValue 480 510" the gap is 9, giving "rookValue" and "480 510". A line of one field
    // puts the gap at its end, and the second view is empty.
    std::size_t gap = 0;
    while (gap < line.size() && !isBlankChar(line[gap])) ++gap;
    return {line.substr(0, gap), trimmed(line.substr(gap))};
}

// Calls read(where, name, values) for each line that is not blank, where being "line N: ";
// stops at the first line read refuses.
template <typename Read>
bool forEachWeightLine(std::string_view text, Read read) {
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        // The last line may lack a newline. The npos case must be kept apart, since npos + 1 wraps
        // to 0 and the loop would then remove nothing and run forever.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Counted before the blank-line test, so that the number in an error matches the line an
        // editor shows.
        ++lineNumber;
        if (line.empty()) continue;
        const auto [name, values] = firstField(line);
        if (!read("line " + std::to_string(lineNumber) + ": ", name, values)) return false;
    }
    // Text with no weight lines also ends here as success, so callers look for missing names
    // themselves.
    return true;
}

int indexOf(std::string_view name) {
    for (int t = 0; t < TunableCount; ++t)
        if (name == TunableWeights[t].name) return t;
    return -1;
}

}  // namespace

std::string weightsText(const EvaluationParameters& weights) {
    std::string text;
    for (std::uint32_t t = 0; t < TunableCount; ++t)
        text += std::string(TunableWeights[t].name) + " " + std::to_string(weights.tunableWeight(t)) + "\n";
    return text;
}

bool readWeightsText(std::string_view text, EvaluationParameters& weights, std::string& error) {
    // Starts from the caller's set, so fields that the text cannot name keep the values they had.
    EvaluationParameters read = weights;
    bool seen[TunableCount] = {};
    const bool lines = forEachWeightLine(text, [&](const std::string& where, std::string_view name, std::string_view valueText) {
        const int t = indexOf(name);
        if (t < 0) {
            error = where + "unknown weight \"" + std::string(name) + "\"";
            return false;
        }
        if (seen[t]) {
            error = where + std::string(name) + " is given twice";
            return false;
        }
        long long value = 0;
        if (!readInteger(valueText, value)) {
            error = where + "the value of " + std::string(name) + " is not an integer: \"" + std::string(valueText) + "\"";
            return false;
        }
        // Compared while still a long long, so a twelve-digit number is refused here before any
        // narrowing.
        const WeightRange range = TunableWeights[t].range;
        if (value < range.low || value > range.high) {
            error = where + std::string(name) + " " + std::to_string(value) + " is outside its range " +
                    std::to_string(range.low) + ".." + std::to_string(range.high);
            return false;
        }
        read.setTunableWeight(static_cast<std::uint32_t>(t), static_cast<double>(value));
        seen[t] = true;
        return true;
    });
    if (!lines) return false;
    // Names the first missing weight in table order; there is no line to point at.
    for (int t = 0; t < TunableCount; ++t) {
        if (!seen[t]) {
            error = std::string("no value for ") + TunableWeights[t].name;
            return false;
        }
    }
    weights = read;
    return true;
}

bool readWeightsFileText(const std::string& path, std::string& text, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "cannot read the weights file \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    text.clear();
    char buffer[4096];
    std::size_t got = 0;
    // A weights file is a few hundred bytes; anything far larger is not one.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < (1u << 20)) text.append(buffer, got);
    // fread returns 0 both at the end of the file and on an error, so only ferror tells them
    // apart, and it has to be asked before the file is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = "cannot read the weights file \"" + path + "\"";
        return false;
    }
    return true;
}

bool readWeightsFile(const std::string& path, EvaluationParameters& weights, std::string& error) {
    std::string text;
    if (!readWeightsFileText(path, text, error)) return false;
    if (!readWeightsText(text, weights, error)) {
        error = "weights file \"" + path + "\", " + error;
        return false;
    }
    return true;
}

namespace {

bool writeText(const std::string& path, const std::string& text, std::string& error) {
    // Written beside it and renamed, so an interrupted write never leaves half a set.
    const std::string temporary = path + ".new";
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, because buffered text may reach the disk only at this point.
    if (file != nullptr) written = std::fclose(file) == 0 && written;
    // The rename is tried only after a complete write and is the one step that touches path
    // itself; after a failure the temporary file is removed.
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        error = "cannot write the weights file \"" + path + "\"";
        return false;
    }
    return true;
}

// The king's value is not fitted, so its numbers are left out of the file.
constexpr int KingNumber = 5;

// Returns the weight number w, whose halves are the tapered numbers 2w and 2w + 1 and share one
// name. The king is skipped, so a "kingValue" line is refused as unknown.
int taperedIndexOf(std::string_view name) {
    for (int w = 0; w < WeightCount; ++w)
        if (w != KingNumber && name == TaperedWeights::name(2 * w)) return w;
    return -1;
}

}  // namespace

bool writeWeightsFile(const std::string& path, const EvaluationParameters& weights, std::string& error) {
    return writeText(path, weightsText(weights), error);
}

std::string taperedWeightsText(const TaperedWeights& weights) {
    std::string text;
    for (int w = 0; w < WeightCount; ++w) {
        if (w == KingNumber) continue;
        text += std::string(TaperedWeights::name(2 * w)) + " " + std::to_string(weights.value(2 * w)) + " " +
                std::to_string(weights.value(2 * w + 1)) + "\n";
    }
    return text;
}

bool readTaperedWeightsText(std::string_view text, TaperedWeights& weights, std::string& error) {
    // The king's value has no line in the text, so it comes through from the caller's set;
    // builtInTaperedWeights fills its set from the defaults first for this reason.
    TaperedWeights read = weights;
    bool seen[WeightCount] = {};
    const bool lines = forEachWeightLine(text, [&](const std::string& where, std::string_view name, std::string_view values) {
        const int w = taperedIndexOf(name);
        if (w < 0) {
            error = where + "unknown weight \"" + std::string(name) + "\"";
            return false;
        }
        if (seen[w]) {
            error = where + std::string(name) + " is given twice";
            return false;
        }
        const auto [first, rest] = firstField(values);
        // For the values "320 335", first is "320", second "335" and extra empty. A single value
        // leaves second empty, which readInteger refuses, and a third value lands in extra.
        const auto [second, extra] = firstField(rest);
        long long middle = 0, late = 0;
        if (!readInteger(first, middle) || !readInteger(second, late) || !extra.empty()) {
            error = where + std::string(name) + " needs two integers, its middlegame and endgame values: \"" +
                    std::string(values) + "\"";
            return false;
        }
        // Both halves of a weight have the same range, so one lookup serves both values.
        const WeightRange range = TaperedWeights::range(2 * w);
        for (const long long value : {middle, late}) {
            if (value < range.low || value > range.high) {
                error = where + std::string(name) + " " + std::to_string(value) + " is outside its range " +
                        std::to_string(range.low) + ".." + std::to_string(range.high);
                return false;
            }
        }
        // setValue would round and clamp, but an integer already inside the range is stored
        // unchanged.
        read.setValue(2 * w, static_cast<double>(middle));
        read.setValue(2 * w + 1, static_cast<double>(late));
        seen[w] = true;
        return true;
    });
    if (!lines) return false;
    for (int w = 0; w < WeightCount; ++w) {
        if (w != KingNumber && !seen[w]) {
            error = std::string("no values for ") + TaperedWeights::name(2 * w);
            return false;
        }
    }
    weights = read;
    return true;
}

bool readTaperedWeightsFile(const std::string& path, TaperedWeights& weights, std::string& error) {
    std::string text;
    if (!readWeightsFileText(path, text, error)) return false;
    if (!readTaperedWeightsText(text, weights, error)) {
        error = "weights file \"" + path + "\", " + error;
        return false;
    }
    return true;
}

bool writeTaperedWeightsFile(const std::string& path, const TaperedWeights& weights, std::string& error) {
    return writeText(path, taperedWeightsText(weights), error);
}

bool isTaperedWeightsText(std::string_view text) {
    // Judged by the first line that holds anything: read stops there either way.
    bool threeFields = false;
    forEachWeightLine(text, [&](const std::string&, std::string_view, std::string_view values) {
        // The values "-12 -8" leave "-8" after the first field, so the set is tapered; "-12" alone
        // leaves nothing. Text without any weight line gives false.
        threeFields = !firstField(values).second.empty();
        return false;
    });
    return threeFields;
}

}  // namespace qev
