#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace yov {

// Turns the text forms of a header row into distinct column names. The column at index i is
// sheet column first_column + i. An empty text names its column "Column " and its letters
// ("Column D"); a name that an earlier column already bears gets " (2)", " (3)", ... appended,
// the first suffix whose result no earlier column bears.
std::vector<std::string> header_names(std::vector<std::string> texts, std::uint32_t first_column);

}  // namespace yov
