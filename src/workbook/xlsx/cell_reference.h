#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace yov {

inline constexpr std::uint32_t kMaxSheetRows = 1'048'576;
inline constexpr std::uint32_t kMaxSheetColumns = 16'384;

// A cell position counted from 0.
struct CellPosition {
    std::uint32_t row = 0;
    std::uint32_t column = 0;
};

// The position of an A1-style reference ("B7", letters in either case). None when the text is
// no such reference or lies outside kMaxSheetRows x kMaxSheetColumns.
std::optional<CellPosition> parse_cell_reference(std::string_view reference);

// The letters of a column counted from 0: 0 gives A, 25 Z, 26 AA.
std::string column_letters(std::uint32_t column);

}  // namespace yov
