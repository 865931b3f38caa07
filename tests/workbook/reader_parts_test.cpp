/*
 * Checks the small text helpers of the workbook reader directly, without a package or a sheet:
 * cell references, number formats, string escapes and relationship targets. Each test walks its
 * own table of inputs and expected results and shares no state with the others.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cell_reference.h"
#include "number_format.h"
#include "package_parts.h"
#include "string_escapes.h"

namespace yov {
namespace {

// Positions count from zero while references count from one. XFD is 24*676 + 6*26 + 4 = 16384, the
// last column, so it gives 16383, and XFE is already outside.
TEST(ReaderCellReference, ParsesWithinTheSheetLimitsOnly) {
    struct Case {
        const char* text;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> row_column;
    };
    const Case cases[] = {
        {"A1", {{0, 0}}},
        {"b7", {{6, 1}}},
        {"XFD1048576", {{1048575, 16383}}},
        {"AA10", {{9, 26}}},
        {"A0", std::nullopt},
        {"XFE1", std::nullopt},
        {"A1048577", std::nullopt},
        {"AAAA1", std::nullopt},
        {"1", std::nullopt},
        {"A", std::nullopt},
        {"", std::nullopt},
        {"A1B", std::nullopt},
        {"A99999999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto position = parse_cell_reference(c.text);
        // Ends the test when only one side has a value, so the expected pair can be read below
        // whenever position is set.
        ASSERT_EQ(position.has_value(), c.row_column.has_value());
        if (position) {
            EXPECT_EQ(position->row, c.row_column->first);
            EXPECT_EQ(position->column, c.row_column->second);
        }
    }
    EXPECT_EQ(column_letters(0), "A");
    EXPECT_EQ(column_letters(25), "Z");
    EXPECT_EQ(column_letters(26), "AA");
    // There are 26 + 676 = 702 names of one or two letters, so 701 is the last of them and 702 the
    // first with three.
    EXPECT_EQ(column_letters(701), "ZZ");
    EXPECT_EQ(column_letters(702), "AAA");
    EXPECT_EQ(column_letters(16383), "XFD");
}

// Date letters count only outside quotes, brackets and escapes: the d in [Red], in "days" and
// after a backslash make no date. Elapsed times such as [h]:mm are durations and don't count as
// dates either.
TEST(ReaderNumberFormat, DateCodesAndElapsedTimes) {
    const std::pair<const char*, bool> cases[] = {
        {"yyyy-mm-dd", true},
        {"d.m", true},
        {"hh:mm:ss", true},
        {"[$-409]mmmm d, yyyy;@", true},
        {"[Red][h]:mm", false},
        {"[mm]:ss", false},
        {"[ss].00", false},
        {"General", false},
        {"0.00", false},
        {"#,##0 \"days\"", false},
        {"0\\d", false},
        {"#,##0_M_M", false},
        {"* #,##0 ;[Red]-0", false},
        {"0.0E+00", false},
        {"\"unclosed d", false},
        {"[Blue]0;[Red]-0", false},
    };
    for (const auto& [code, date] : cases) {
        EXPECT_EQ(is_date_format_code(code), date) << code;
    }
    // The ids sit at the edges of the date ranges. 46 is an elapsed time, so it is refused between
    // 45 and 47.
    for (const int id : {14, 22, 27, 36, 45, 47, 50, 58})
        EXPECT_TRUE(is_builtin_date_format(id)) << id;
    for (const int id : {0, 1, 13, 23, 26, 37, 44, 46, 48, 49, 59, 164}) {
        EXPECT_FALSE(is_builtin_date_format(id)) << id;
    }
}

// An escape is one UTF-16 code unit: D83D and DE00 join into one four-byte character, while D83D
// alone becomes U+FFFD. A decoded underscore starts no new escape, so _x005F_x000D_ ends as the
// literal text _x000D_.
TEST(ReaderStringEscapes, DecodesCodeUnitsAndKeepsOtherText) {
    const std::pair<std::string, std::string> cases[] = {
        {"a_x000D__x000A_b", "a\r\nb"},
        {"_x005F_x000D_", "_x000D_"},
        {"_x00e9_", "\xC3\xA9"},
        {"_xD83D__xDE00_", "\xF0\x9F\x98\x80"},
        {"_xD83D_x",
         "\xEF\xBF\xBD"
         "x"},
        {"_x12G4_ _x12_ x_", "_x12G4_ _x12_ x_"},
    };
    // Copied rather than bound by reference, as decode_escapes changes its argument in place and
    // cases is const.
    for (auto [text, decoded] : cases) {
        SCOPED_TRACE(text);
        decode_escapes(text);
        EXPECT_EQ(text, decoded);
    }
}

// A relative target starts from the source part's folder, and one with a leading slash from the
// package root. An empty source stands for the package itself.
TEST(ReaderRelationshipTargets, ResolveAsPackagePartNames) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"xl/workbook.xml", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"xl/workbook.xml", "/xl/worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"xl/workbook.xml", "../data/s.xml", "data/s.xml"},
        {"xl/workbook.xml", "./worksheets\\sheet%201.xml", "xl/worksheets/sheet 1.xml"},
        {"", "xl/workbook.xml", "xl/workbook.xml"},
        {"", "/workbook.xml", "workbook.xml"},
    };
    for (const auto& [source, target, part] : cases) {
        EXPECT_EQ(resolve_target(source, target), part) << source << " -> " << target;
    }
}

}  // namespace
}  // namespace yov
