#include "xlsx_writer/workbook_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace yov {
namespace {

std::size_t utf16_units(const std::string& text) {
    std::size_t units = 0;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        units += (b & 0xC0) != 0x80 ? 1 : 0;  // one per character ...
        units += b >= 0xF0 ? 1 : 0;           // ... and a second for four-byte ones
    }
    return units;
}

std::string repeat(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

const std::string kEllipsis = "\xE2\x80\xA6";

TEST(CellText, KeepsTextsThatFitAndMendsWhatXmlCannotCarry) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"P1 - Bestellnr. 4711", "P1 - Bestellnr. 4711"},
        {"Größe 10\xE2\x80\xAF"
         "cm \xF0\x9F\x98\x80",
         "Größe 10\xE2\x80\xAF"
         "cm \xF0\x9F\x98\x80"},
        {"tab\tline\nreturn\r", "tab\tline\nreturn\r"},
        {std::string("a\x01"
                     "b\x1F"
                     "c\0d",
                     7) +
             "\x7F",
         "abcd\x7F"},
        {"x\xEF\xBF\xBF"
         "y\xEF\xBF\xBE",
         "xy"},  // U+FFFF, U+FFFE
        {"\xFF"
         "a\xC3",
         "\xEF\xBF\xBD"
         "a\xEF\xBF\xBD"},                            // bad byte, cut sequence
        {"\xED\xA0\x80", repeat("\xEF\xBF\xBD", 3)},  // encoded surrogate
        {"\xC0\xAF"
         "\xE0\x80\xAF",
         repeat("\xEF\xBF\xBD", 5)},  // overlong forms
        {"\xE2\x82"
         "x",
         "\xEF\xBF\xBD"
         "x"},                                            // one mark for a cut sequence
        {"\xF4\x90\x80\x80", repeat("\xEF\xBF\xBD", 4)},  // above U+10FFFF
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cell_text(c.in), c.out) << c.in;
    }
}

TEST(CellText, LongTextsAreCutToTheCellLimitWithAnEllipsis) {
    EXPECT_EQ(cell_text(std::string(kMaxCellUnits, 'a')), std::string(kMaxCellUnits, 'a'));
    EXPECT_EQ(cell_text(std::string(kMaxCellUnits + 1, 'a')),
              std::string(kMaxCellUnits - 1, 'a') + kEllipsis);

    const std::string cut = cell_text(std::string(40000, 'b'));
    EXPECT_EQ(utf16_units(cut), kMaxCellUnits);
    EXPECT_EQ(cut, std::string(kMaxCellUnits - 1, 'b') + kEllipsis);

    // Four-byte characters take two units each: 16,383 fit, the last of them gives way.
    const std::string emoji = "\xF0\x9F\x98\x80";
    const std::string cut_emoji = cell_text(repeat(emoji, 20000));
    EXPECT_EQ(cut_emoji, repeat(emoji, 16382) + kEllipsis);
    EXPECT_LE(utf16_units(cut_emoji), kMaxCellUnits);

    // A three-byte character is one unit: the limit counts units, not bytes.
    const std::string euro = "\xE2\x82\xAC";
    EXPECT_EQ(cell_text(repeat(euro, kMaxCellUnits)), repeat(euro, kMaxCellUnits));
}

TEST(CellText, CharCountCountsCharactersNotBytes) {
    EXPECT_EQ(char_count("Größe \xF0\x9F\x98\x80"), 7u);
    EXPECT_EQ(char_count(""), 0u);
}

}  // namespace
}  // namespace yov
