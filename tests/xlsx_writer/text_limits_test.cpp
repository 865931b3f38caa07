#include "xlsx_writer/workbook_writer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sheet_xml.h"
#include "xlsx_styles.h"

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

// Rows of one text cell, to measure what a text takes in the sheet the writer makes.
class OneTextRows final : public SheetRows {
  public:
    explicit OneTextRows(std::string_view text) : text_(text) {}
    std::size_t size() const override { return 1; }
    void row(std::size_t, std::vector<SheetCell>& cells,
             std::optional<std::uint32_t>&) const override {
        cells[0] = {SheetCell::Kind::text, 0, text_};
    }

  private:
    std::string_view text_;
};

std::uint64_t sheet_bytes(std::string_view text) {
    OneTextRows rows(text);
    const WorkbookSheet sheet{"S", {"H"}, {10}, &rows, 0, {}};
    StyleTable styles;
    std::uint64_t bytes = 0;
    std::uint64_t done = 0;
    write_sheet_xml(
        sheet, true, styles, [&](std::string& xml) { bytes += xml.size(); }, no_progress(), done,
        1);
    return bytes;
}

TEST(CellXmlBytesBound, IsTheTextsSizeButForEscapesAndInvalidBytes) {
    // What a text takes in the sheet, measured as its sheet's size beside that of a sheet
    // whose cell holds one plain character.
    const std::uint64_t one_char = sheet_bytes("x");
    struct Case {
        std::string text;
        std::uint64_t bound;
    };
    const std::vector<Case> cases = {
        {"Lager-\xC3\x9C-00-0001", 16},  // valid UTF-8 keeps its bytes: 2 for Ü
        {"1/1000: Lager-\xC3\x9C-00-0001; 2/1000: Stra\xC3\x9F"
         "e \xE2\x82\xAC \xF0\x9F\x98\x80",
         50},
        {"A & B <1>", 19},                 // &amp; &lt; &gt;
        {"line\r\nnext", 16},              // _x000D_
        {"bell\x07", 4},                   // dropped
        {"bad \xFF\xC3", 10},              // each invalid sequence becomes U+FFFD, 3 bytes
        {"half \xE2\x82", 8},              // a cut-off sequence too
        {std::string(40000, 'p'), 40003},  // cut, ending in the ellipsis
        {[] {
             // Appended: GCC 12 warns falsely (-Wrestrict) on "a" + text.
             std::string text = "a";
             text += repeat("\r", 50000);
             text += 'a';
             return text;
         }(),
         7 * 32767 + 3},  // no more than a cell can take
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        const std::uint64_t bound = cell_xml_bytes_bound(c.text);
        EXPECT_EQ(bound, c.bound);
        EXPECT_GE(bound + one_char, sheet_bytes(c.text) + 1);
    }
}

}  // namespace
}  // namespace yov
