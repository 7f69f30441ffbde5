/*
 * Checks the helpers that split a line into words and turn words into numbers. Bad input is
 * reported through the return value: an empty word, no number, or a saturated value with a flag.
 */
#include <gtest/gtest.h>

#include <climits>

#include "board/WordsAndNumbers.h"

namespace qev {
namespace {

TEST(Words, WordsOfALine) {
    EXPECT_EQ(wordAt("  ping\t7 \r\n", 0), "ping");
    EXPECT_EQ(wordAt("  ping\t7 \r\n", 1), "7");
    // An index past the last word gives an empty string, the same as a line with nothing but white
    // space.
    EXPECT_EQ(wordAt("  ping\t7 \r\n", 2), "");
    EXPECT_EQ(wordAt("", 0), "");
    EXPECT_EQ(wordAt("\v\f", 0), "");
}

TEST(Words, DecimalsWithSignsAndSaturation) {
    struct Case {
        const char* word;
        bool number;
        long long value;
        bool tooLarge;
    };
    // The negative range reaches one further: 9223372036854775808 fits with a minus sign and is
    // too large without it. A sign without digits, a leading space or any trailing character makes
    // the word no number.
    const Case cases[] = {
        {"0", true, 0, false},
        {"+5", true, 5, false},
        {"-5", true, -5, false},
        {"007", true, 7, false},
        {"9223372036854775807", true, LLONG_MAX, false},
        {"-9223372036854775808", true, LLONG_MIN, false},
        {"9223372036854775808", true, LLONG_MAX, true},
        {"-9223372036854775809", true, LLONG_MIN, true},
        {"99999999999999999999999", true, LLONG_MAX, true},
        {"", false, 0, false},
        {"+", false, 0, false},
        {"-", false, 0, false},
        {"+-5", false, 0, false},
        {"5x", false, 0, false},
        {" 5", false, 0, false},
        {"1e3", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const auto number = readDecimal(c.word);
        ASSERT_EQ(number.has_value(), c.number);
        if (!number) continue;
        EXPECT_EQ(number->value, c.value);
        // The flag is what separates a true LLONG_MAX from a larger number cut down to it.
        EXPECT_EQ(number->tooLarge, c.tooLarge);
    }
}

TEST(Words, ClampToInt) {
    EXPECT_EQ(clampToInt(LLONG_MAX), INT_MAX);
    EXPECT_EQ(clampToInt(LLONG_MIN), INT_MIN);
    EXPECT_EQ(clampToInt(-42), -42);
}

}  // namespace
}  // namespace qev
