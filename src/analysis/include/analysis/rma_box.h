#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/cell_value.h"

namespace yov {

// No set is larger: a label with a greater total is invalid.
inline constexpr int kMaxBoxTotal = 1000;

struct RmaBoxNumbers {
    int current;
    int total;
};

// A number of a box text: optional white space, an optional sign, ASCII digits, optional white
// space; none for anything else. Values beyond the int64 range saturate.
std::optional<std::int64_t> read_whole_number(std::string_view piece);

// The current number and box total of a valid box text ("2/3", "+1/+3", " 01 / 3"), or none
// when the text is no valid box.
std::optional<RmaBoxNumbers> parse_rma_box(std::string_view box_text);

// True when the value is a text that is a valid box label. Never fails.
bool validate_rma_box(const CellValue& rma_box);

// True when the text is a valid box label written as canonical_box writes it ("1/3", not
// "01/3", "+1/3" or " 1 / 3").
bool is_canonical_box(std::string_view box_text);

// "i/n" in plain digits.
std::string canonical_box(int i, int n);

// The canonical box texts 1/n .. n/n.
std::vector<std::string> expected_boxes(int total);

// The sort number: the whole number before the first "/", 0 when the value is not a text, has
// no "/" or that piece reads as no whole number. Saturates at the int64 range. Never fails.
std::int64_t extract_rma_number(const CellValue& rma_box);
std::int64_t extract_rma_number(std::string_view box_text);

// "Incomplete set - Missing: 2/3, 3/3. Not found in stock." for the canonical texts given in
// ascending order.
std::string missing_note(const std::vector<std::string>& missing_boxes);

// The same note for the boxes of these current numbers (ascending) of a set of total boxes.
std::string missing_note(int total, const std::vector<int>& missing_numbers);

}  // namespace yov
