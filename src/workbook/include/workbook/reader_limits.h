#pragma once

#include <cstddef>
#include <cstdint>

namespace yov {

// The bounds that keep a damaged or hostile file from exhausting memory or time. The defaults
// admit every real workbook up to the format's own limits with a handful of columns.
struct ReaderLimits {
    // Inflated bytes of one worksheet or shared-strings part, which are streamed.
    std::uint64_t streamed_part_bytes = 4ULL << 30;
    // Inflated bytes of any other part (relationships, workbook, styles, content types).
    std::uint64_t small_part_bytes = 256ULL << 20;
    // Inflated bytes of all parts read, together.
    std::uint64_t total_bytes = 8ULL << 30;
    std::size_t zip_entries = 100'000;
    std::size_t xml_depth = 256;
    std::size_t shared_strings = 1ULL << 24;
    // Bytes of text held, counted once in the shared-string table and once per text cell.
    std::uint64_t text_bytes = 1ULL << 30;
    // Cells of the resulting table (rows times columns), and non-empty cells while reading.
    std::uint64_t table_cells = 1ULL << 24;
    // Merged ranges of the worksheet.
    std::size_t merged_ranges = 1ULL << 20;
};

}  // namespace yov
