/*
 * Splits lines into words and reads numbers from them without throwing. Words are views into the
 * caller's text and must not outlive it.
 */
#include "board/WordsAndNumbers.h"

#include <climits>
#include <cstdint>

namespace qev {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view wordAt(std::string_view line, int index) {
    std::size_t position = 0;
    for (int word = 0;; ++word) {
        while (position < line.size() && isBlank(line[position])) ++position;
        std::size_t end = position;
        while (end < line.size() && !isBlank(line[end])) ++end;
        // Past the last word both positions equal the line's size, which substr accepts, giving an
        // empty view.
        if (word == index || position == end) return line.substr(position, end - position);
        position = end;
    }
}

std::optional<Decimal> readDecimal(std::string_view word) {
    bool negative = false;
    if (!word.empty() && (word.front() == '+' || word.front() == '-')) {
        negative = word.front() == '-';
        word.remove_prefix(1);
    }
    if (word.empty()) return std::nullopt;
    // Accumulated as a negative number, whose range reaches LLONG_MIN.
    Decimal number;
    long long value = 0;
    for (const char c : word) {
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        // The division truncates toward zero: after 922337203685477580 a further 8 still fits, as
        // LLONG_MIN, while a 9 saturates. The loop goes on so that a later non-digit still rejects
        // the word.
        if (value < (LLONG_MIN + digit) / 10) {
            number.tooLarge = true;
            value = LLONG_MIN;
        } else if (!number.tooLarge) {
            value = value * 10 - digit;
        }
    }
    if (!negative) {
        // LLONG_MIN has no positive counterpart, so negating it would overflow.
        if (value == LLONG_MIN) number.tooLarge = true;
        number.value = value == LLONG_MIN ? LLONG_MAX : -value;
    } else {
        number.value = value;
    }
    return number;
}

int clampToInt(long long value) {
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

}  // namespace qev
