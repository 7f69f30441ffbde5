#pragma once
// Words and numbers of the command languages and the tools' files. They sit below every
// layer, so the console, the protocols, the tuning files and qev-tool read them alike;
// where their rules differ, each reader says so where it reads.

#include <optional>
#include <string_view>

namespace qev {

// The blanks that separate words: space, tab, newline, carriage return, vertical tab, form feed.
bool isBlank(char c);

// The index-th word of the line (0 is the first); empty when the line has fewer words.
std::string_view wordAt(std::string_view line, int index);

// A whole word of decimal digits after at most one sign. Digits beyond the range of long
// long saturate and set tooLarge, so each reader decides whether such a word clamps or is
// no number at all.
struct Decimal {
    long long value = 0;
    bool tooLarge = false;
};
std::optional<Decimal> readDecimal(std::string_view word);

// The nearest 32-bit value.
int clampToInt(long long value);

}  // namespace qev
