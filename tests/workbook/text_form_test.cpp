/*
 * Pins down the texts that cells turn into: format_number for doubles, text_form for each kind of
 * cell, trim for white space at the ends, and normalize_artikelnr and trimmed_text, which combine
 * the two steps. Expected results are written out as literals, down to single bytes for the
 * trimming cases.
 */
#include "workbook/text_form.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "test_files.h"
#include "workbook/date_time.h"

namespace yov {
namespace {

using test::B;
using test::D;
using test::E;
using test::N;
using test::T;

struct NumberCase {
    double value;
    const char* text;
};

// The largest value here is 2 to the power 53 minus 1, and up to there neighbouring integers are
// distinct doubles. Negative zero must lose its sign.
TEST(FormatNumber, IntegralValuesBelowTwoPow53AsPlainDigits) {
    const NumberCase cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {7.0, "7"},
        {-7.0, "-7"},
        {2024.0, "2024"},
        {1e15, "1000000000000000"},
        {9007199254740991.0, "9007199254740991"},
        {-9007199254740991.0, "-9007199254740991"},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(format_number(c.value), c.text) << c.text;
}

// The expected texts are the repr of the same doubles in Python, except that an integral value
// has no ".0".
TEST(FormatNumber, OtherValuesAsShortestRoundTripDecimal) {
    // Two pairs mark where the notation changes: 0.0001 is plain while the double just below it
    // has an exponent, and 9999999999999998 is plain while 1e16 has one. Digits are as few as
    // still read back: 2 to the power 63 needs only 16 of its 19.
    const NumberCase cases[] = {
        {7.5, "7.5"},
        {0.1, "0.1"},
        {-0.5, "-0.5"},
        {123.456, "123.456"},
        {0.30000000000000004, "0.30000000000000004"},
        {1.0 / 3, "0.3333333333333333"},
        {12345678.9, "12345678.9"},
        {123456789012.345, "123456789012.345"},
        {1e-4, "0.0001"},
        {0.00012345, "0.00012345"},
        {9.999999999999999e-05, "9.999999999999999e-05"},
        {1e-05, "1e-05"},
        {-2.5e-05, "-2.5e-05"},
        {1.5e-07, "1.5e-07"},
        {5e-324, "5e-324"},
        {9007199254740992.0, "9007199254740992"},
        {9007199254740994.0, "9007199254740994"},
        {-9007199254740994.0, "-9007199254740994"},
        {9999999999999998.0, "9999999999999998"},
        {1e16, "1e+16"},
        {1.5e16, "1.5e+16"},
        {9223372036854775808.0, "9.223372036854776e+18"},
        {1.2345678901234567e+20, "1.2345678901234567e+20"},
        {1e22, "1e+22"},
        {-1e100, "-1e+100"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(format_number(c.value), c.text) << c.text;
}

TEST(FormatNumber, ReadsBackAsTheSameDouble) {
    // 4503599627370495.5 lies just below 2 to the power 52, where neighbouring doubles are half a
    // unit apart, so a lost digit would show. Subnormal values do not fit this list, since
    // std::stod may throw for them.
    const double values[] = {0.1, 2.0 / 3, 1e-300, 6.02214076e23, -123.000001, 4503599627370495.5};
    for (double value : values) {
        const std::string text = format_number(value);
        EXPECT_EQ(std::stod(text), value) << text;
    }
}

TEST(TextForm, EachKindOfCell) {
    // An empty cell and an empty text give the same result, so a caller that must tell them apart
    // has to look at the cell itself.
    EXPECT_EQ(text_form(E()), "");
    EXPECT_EQ(text_form(T("")), "");
    EXPECT_EQ(text_form(T("  AB-12 ")), "  AB-12 ");
    EXPECT_EQ(text_form(N(7.0)), "7");
    EXPECT_EQ(text_form(N(7.25)), "7.25");
    EXPECT_EQ(text_form(B(true)), "TRUE");
    EXPECT_EQ(text_form(B(false)), "FALSE");
    // Day 45000 is 2023-03-15 and the half is noon. A serial below 1 has no date part, so 0.25 is
    // shown as a time alone.
    EXPECT_EQ(text_form(D(45000.5)), "2023-03-15 12:00:00");
    EXPECT_EQ(text_form(D(0.25)), "06:00:00");
    // A serial outside the calendar is shown as the number it is.
    EXPECT_EQ(text_form(D(-1.5)), "-1.5");
    // The constant is the first serial past the calendar, not the last one in it, so it is shown
    // as a number.
    EXPECT_EQ(text_form(D(kLastDateTimeSerial)), "2958466");
}

// Every White_Space character, as UTF-8.
const char* const kWhiteSpace[] = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

TEST(Trim, RemovesEveryWhiteSpaceCharacterAtBothEnds) {
    for (const std::string ws : kWhiteSpace) {
        // White space between the letters has to stay. The next check has nothing but white space,
        // where trimming from both ends must meet without running past the text.
        EXPECT_EQ(trim(ws + "A" + ws + "B" + ws), "A" + ws + "B") << "code units " << ws.size();
        EXPECT_EQ(trim(ws + ws), "") << "code units " << ws.size();
    }
    // Joins the characters of one, two and three bytes into one run, so trimming has to go on when
    // the width changes.
    std::string all;
    for (const char* ws : kWhiteSpace)
        all += ws;
    EXPECT_EQ(trim(all + "x" + all), "x");
}

TEST(Trim, KeepsOtherCharactersAndInvalidBytes) {
    struct Case {
        std::string text;
        std::string trimmed;
    };
    // Some literals are split in two because a hex escape takes in all hex digits that follow it,
    // and the letter a is one. No-break space is the bytes C2 A0, so a lone A0 at the end stays,
    // while a C2 left over after trimming stays as well.
    const Case cases[] = {
        {"", ""},
        {"abc", "abc"},
        // Not white space: zero-width space, BOM, U+180E, and the letters around them.
        {"\xE2\x80\x8B"
         "a\xE2\x80\x8B",
         "\xE2\x80\x8B"
         "a\xE2\x80\x8B"},
        {"\xEF\xBB\xBF"
         "a",
         "\xEF\xBB\xBF"
         "a"},
        {"\xE1\xA0\x8E"
         "a",
         "\xE1\xA0\x8E"
         "a"},
        {"\xC3\xA9 ", "\xC3\xA9"},
        // Lone continuation bytes that end a white-space encoding are no white space.
        {"\x85"
         "a\xA0",
         "\x85"
         "a\xA0"},
        {"a\x80\x80", "a\x80\x80"},
        // Truncated and invalid sequences stay; white space beside them goes.
        {" \xE2\x80 ", "\xE2\x80"},
        {"\xC2 \xC2\xA0", "\xC2"},
        {"\xFF\xC2\xA0", "\xFF"},
        {"\xF0\x9F\xC2\xA0", "\xF0\x9F"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trim(c.text), c.trimmed) << c.text;
}

TEST(NormalizeArtikelnr, TrimsTheTextFormAndChangesNothingElse) {
    // An empty cell and a text of mere white space both end up as the empty text.
    EXPECT_EQ(normalize_artikelnr(E()), "");
    EXPECT_EQ(normalize_artikelnr(T(" \xC2\xA0\t")), "");
    EXPECT_EQ(normalize_artikelnr(T("  AB-12 ")), "AB-12");
    EXPECT_EQ(normalize_artikelnr(T("ab-12")), "ab-12");
    // Spaces inside the text are neither removed nor merged, and the check before this shows that
    // case is kept.
    EXPECT_EQ(normalize_artikelnr(T(" AB  12 ")), "AB  12");
    EXPECT_EQ(normalize_artikelnr(N(4711.0)), "4711");
    EXPECT_EQ(normalize_artikelnr(N(12.5)), "12.5");
    EXPECT_EQ(normalize_artikelnr(B(false)), "FALSE");
    EXPECT_EQ(normalize_artikelnr(D(45000.0)), "2023-03-15 00:00:00");
    EXPECT_EQ(trimmed_text(E()), "");
    // Split because the digit 2 would otherwise be read as part of the hex escape before it.
    EXPECT_EQ(trimmed_text(T("\xE3\x80\x80"
                             "2/3 ")),
              "2/3");
}

}  // namespace
}  // namespace yov
