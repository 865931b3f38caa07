/*
 * Checks the rules for box labels of the form current/total: which texts are valid, which number
 * they sort by, which boxes a full set has, and how a note words the missing ones. Tables of texts
 * go through the parser, the validator and the canonical check side by side, so one expectation
 * holds for all three. The last test checks the text and color of part statuses and what a newly
 * made entry holds.
 */
#include "analysis/rma_box.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "analysis/part_entries.h"

namespace yov {
namespace {

// An invalid label is told by current alone, since a valid one starts at 1. Validity and canonical
// form are separate: 01/3 is valid as box 1 of 3, yet not canonical.
struct LabelCase {
    std::string text;
    int current;  // 0: invalid
    int total;
    bool canonical;
};

TEST(RmaBox, ValidityNumbersAndCanonicalForm) {
    const std::vector<LabelCase> cases = {
        {"1/1", 1, 1, true},
        {"3/3", 3, 3, true},
        {"2/3", 2, 3, true},
        {"10/12", 10, 12, true},
        {"0/3", 0, 0, false},
        {"4/3", 0, 0, false},
        {"-1/3", 0, 0, false},
        {"1/-3", 0, 0, false},
        {"-0/0", 0, 0, false},
        {"+1/+3", 1, 3, false},
        {"01/3", 1, 3, false},
        {"1/03", 1, 3, false},
        {" 1 / 3 ", 1, 3, false},
        {"1 /3", 1, 3, false},
        {"\t2/3\n", 2, 3, false},
        {"\u00a01/3\u3000", 1, 3, false},  // no-break and ideographic spaces
        {"1/3/3", 0, 0, false},
        {"1-3", 0, 0, false},
        {"/3", 0, 0, false},
        {"1/", 0, 0, false},
        {"/", 0, 0, false},
        {"", 0, 0, false},
        {"1.0/3", 0, 0, false},
        {"1/3a", 0, 0, false},
        {"x/3", 0, 0, false},
        {"+/3", 0, 0, false},
        {"1/+-3", 0, 0, false},
        {"1 1/3", 0, 0, false},
        {"\u0661/\u0663", 0, 0, false},  // Arabic-Indic digits
        {"\uff11/\uff13", 0, 0, false},  // fullwidth digits
        {"1,000/2000", 0, 0, false},
        {"1/1\u200b", 0, 0, false},  // zero-width space is no white space
        {"1000/1000", 1000, 1000, true},
        {"1/1000", 1, 1000, true},
        {"1/1001", 0, 0, false},
        {"1/99999999999999999999999999", 0, 0, false},
        {"99999999999999999999999999/99999999999999999999999999", 0, 0, false},
        {"-99999999999999999999999999/3", 0, 0, false},
        {"1/4294967299", 0, 0, false},  // 2^32 + 3 must not wrap to 3
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE("label \"" + c.text + "\"");
        const auto numbers = parse_rma_box(c.text);
        EXPECT_EQ(validate_rma_box(CellValue::text(c.text)), c.current != 0);
        ASSERT_EQ(numbers.has_value(), c.current != 0);
        if (numbers) {
            EXPECT_EQ(numbers->current, c.current);
            EXPECT_EQ(numbers->total, c.total);
        }
        EXPECT_EQ(is_canonical_box(c.text), c.canonical);
    }
}

TEST(RmaBox, OnlyTextIsAValidLabel) {
    // The number 1.0 / 3 is the quotient of the label 1/3, yet a number is no label and sorts as
    // 0.
    for (const CellValue& value : {CellValue(), CellValue::number(1.0 / 3), CellValue::number(1),
                                   CellValue::datetime(45000), CellValue::boolean(true)}) {
        EXPECT_FALSE(validate_rma_box(value));
        EXPECT_EQ(extract_rma_number(value), 0);
    }
}

// The sort number is laxer than validity: 4/3 gives 4, -2/3 gives -2 and 5/ gives 5, though none
// of them is a valid label. The trimmed text before the slash must be an integer, so 1.5/3 gives
// 0, and so does 123, which has no slash. Numbers beyond 64 bits clamp to the nearest limit
// instead of wrapping.
TEST(RmaBox, SortNumberIsTheNumberBeforeTheFirstSlash) {
    // -kMax is one above the minimum, so the last case shows that the value next to the lower
    // limit is kept and not clamped.
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    const std::vector<std::pair<std::string, std::int64_t>> cases = {
        {"2/3", 2},
        {"12/12", 12},
        {"01/3", 1},
        {" +7 /3", 7},
        {"1/2/3", 1},
        {"5/", 5},
        {"0/3", 0},
        {"4/3", 4},
        {"-2/3", -2},
        {"x/3", 0},
        {"/3", 0},
        {"1.5/3", 0},
        {"\u0661/3", 0},
        {"123", 0},
        {"", 0},
        {"99999999999999999999999/3", kMax},
        {"-99999999999999999999999/3", std::numeric_limits<std::int64_t>::min()},
        {"-9223372036854775808/3", std::numeric_limits<std::int64_t>::min()},
        {"-9223372036854775807/3", -kMax},
    };
    for (const auto& [text, number] : cases) {
        SCOPED_TRACE("label \"" + text + "\"");
        EXPECT_EQ(extract_rma_number(text), number);
        EXPECT_EQ(extract_rma_number(CellValue::text(text)), number);
    }
}

TEST(RmaBox, ExpectedBoxesAreCanonicalInOrder) {
    EXPECT_EQ(expected_boxes(3), (std::vector<std::string>{"1/3", "2/3", "3/3"}));
    EXPECT_EQ(expected_boxes(1), (std::vector<std::string>{"1/1"}));
    EXPECT_TRUE(expected_boxes(0).empty());
    // The largest total allowed. Box k stands at index k - 1 and its label is not padded, so index
    // 9 holds 10/1000.
    const auto thousand = expected_boxes(kMaxBoxTotal);
    ASSERT_EQ(thousand.size(), 1000u);
    EXPECT_EQ(thousand[9], "10/1000");
    EXPECT_EQ(thousand.back(), "1000/1000");
}

TEST(RmaBox, MissingNote) {
    EXPECT_EQ(missing_note({"2/3", "3/3"}),
              "Incomplete set - Missing: 2/3, 3/3. Not found in stock.");
    EXPECT_EQ(missing_note({"1/2"}), "Incomplete set - Missing: 1/2. Not found in stock.");
    // This overload builds the labels from a total and box numbers: 3 with 2 and 3 must read as
    // 2/3 and 3/3.
    EXPECT_EQ(missing_note(3, {2, 3}), missing_note({"2/3", "3/3"}));
    EXPECT_EQ(missing_note(1000, {1, 1000}),
              "Incomplete set - Missing: 1/1000, 1000/1000. Not found in stock.");
}

TEST(PartEntry, StatusTextsAndColors) {
    struct Row {
        StatusValue status;
        const char* status_text;
        const char* color_text;
    };
    const Row rows[] = {
        {StatusValue::SINGLE_PART, "SINGLE_PART", "WHITE"},
        {StatusValue::COMPLETE_SET, "COMPLETE_SET", "GREEN"},
        {StatusValue::COMPLETE_SET_SPLIT_PALLETS, "COMPLETE_SET_SPLIT_PALLETS", "YELLOW"},
        {StatusValue::COMPLETABLE_WITH_STOCK, "COMPLETABLE_WITH_STOCK", "ORANGE"},
        {StatusValue::NEEDED_FROM_STOCK, "NEEDED_FROM_STOCK", "ORANGE"},
        {StatusValue::INCOMPLETE_SET, "INCOMPLETE_SET", "RED"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(to_text(row.status), row.status_text);
        EXPECT_EQ(to_text(color_of(row.status)), row.color_text);
        // No color is passed in, so the entry's ColorCode has to follow from its status. Notes and
        // Location start unset even for INCOMPLETE_SET and NEEDED_FROM_STOCK.
        const PartEntries entries =
            make_entries({make_entry(CellValue::number(7), "A", "1/2", row.status)});
        EXPECT_EQ(entries[0].ColorCode, color_of(row.status));
        EXPECT_FALSE(entries[0].Notes.has_value());
        EXPECT_FALSE(entries[0].Location.has_value());
    }
}

}  // namespace
}  // namespace yov
