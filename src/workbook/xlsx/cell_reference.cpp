/*
 * Converts between cell references such as "AB12" and zero-based positions.
 */
#include "cell_reference.h"

#include <algorithm>

namespace yov {

// Letters are read as a base-26 number with digits 1 to 26: "AB12" gives 1 * 26 + 2 = 28 and row
// 12, returned as column 27 and row 11. The cap of seven digits keeps row from overflowing 32
// bits.
std::optional<CellPosition> parse_cell_reference(std::string_view reference) {
    std::size_t i = 0;
    std::uint32_t column = 0;
    // Three letters reach XFD; a fourth would already be out of range.
    for (; i < reference.size() && i < 4; ++i) {
        char ch = reference[i];
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
        if (ch < 'A' || ch > 'Z')
            break;
        column = column * 26 + static_cast<std::uint32_t>(ch - 'A' + 1);
    }
    if (i == 0 || column > kMaxSheetColumns)
        return std::nullopt;
    const std::size_t digits_begin = i;
    std::uint32_t row = 0;
    for (; i < reference.size(); ++i) {
        const char ch = reference[i];
        if (ch < '0' || ch > '9' || i - digits_begin >= 7)
            return std::nullopt;
        row = row * 10 + static_cast<std::uint32_t>(ch - '0');
    }
    if (i == digits_begin || row == 0 || row > kMaxSheetRows)
        return std::nullopt;
    return CellPosition{row - 1, column - 1};
}

// The inverse for columns: 27 starts with n = 28, yields 'B', then 'A', and is reversed to "AB".
// The 64-bit n keeps column + 1 from wrapping.
std::string column_letters(std::uint32_t column) {
    std::string letters;
    for (std::uint64_t n = std::uint64_t{column} + 1; n > 0; n = (n - 1) / 26) {
        letters.push_back(static_cast<char>('A' + (n - 1) % 26));
    }
    std::reverse(letters.begin(), letters.end());
    return letters;
}

}  // namespace yov
