#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace yov {

// The most a spreadsheet cell holds, in UTF-16 code units.
inline constexpr std::size_t kMaxCellUnits = 32767;

// A text that surely holds more than kMaxCellUnits code units once valid: builders of long
// texts may stop there, as cell_text cuts the rest anyway.
inline constexpr std::size_t kCellTextBudgetBytes = 4 * kMaxCellUnits;

// The text as a cell of the report can hold it: invalid UTF-8 replaced by U+FFFD, characters
// that XML cannot carry (control characters but tab, line feed and carriage return; U+FFFE,
// U+FFFF) dropped, and a text of more than kMaxCellUnits UTF-16 code units cut to fit, its last
// kept character replaced by "…". Never splits a character.
std::string cell_text(std::string_view text);

// The number of characters of a valid UTF-8 text.
std::size_t char_count(std::string_view text);

}  // namespace yov
