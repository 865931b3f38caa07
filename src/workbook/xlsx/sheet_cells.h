#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cell_reference.h"
#include "page_allocator.h"
#include "shared_strings.h"
#include "workbook/cell_view.h"
#include "workbook/progress.h"
#include "workbook/reader_limits.h"
#include "workbook/table.h"
#include "workbook/table_cells.h"

namespace yov {

// The non-empty cells of a worksheet as they are read, in a compact form (16 bytes a cell, a
// shared string by its index), turned into the table once the sheet's extent is known.
class SheetCells {
  public:
    // text_budget: the bytes of text the table's cells may hold.
    SheetCells(const SharedStrings& strings, const ReaderLimits& limits, std::uint64_t text_budget);

    void add_number(std::uint32_t row, std::uint32_t column, double value);
    void add_datetime(std::uint32_t row, std::uint32_t column, double serial);
    void add_boolean(std::uint32_t row, std::uint32_t column, bool value);
    // Requires index < the table's size.
    void add_shared_string(std::uint32_t row, std::uint32_t column, std::uint32_t index);
    void add_text(std::uint32_t row, std::uint32_t column, std::string_view text);
    // A merged range, given by its top-left and bottom-right cells: only its top-left cell
    // keeps a value. Fails when the sheet has more merged ranges than the limit.
    void add_merged_range(CellPosition first, CellPosition last);
    // The cells and merged ranges of later, read from the part after those held here, as if
    // they had been read here: later's cells come after these. Fails as adding them one by one
    // would fail on the limits, holding these cells unchanged then.
    void append(SheetCells&& later);

    // The table: the first row with a cell gives the headers, every later row with a cell is a
    // data row; the columns reach from the leftmost to the rightmost cell. A later cell at the
    // position of an earlier one replaces it. Fails with "Worksheet '<name>' is empty" when there
    // is no data row, and when the table would exceed the cell limit.
    // Throws Stopped when progress asks for a stop while the table is built.
    Table build(const std::string& sheet_name, const Progress& progress) &&;

  private:
    enum class Kind : std::uint8_t { number, datetime, boolean, shared_string, text, short_text };
    struct Raw {
        // Bits of the double, the boolean, a string index or text offset, or the bytes of a
        // short text.
        std::uint64_t payload;
        std::uint32_t row;
        std::uint16_t column;
        Kind kind;
        std::uint8_t short_length = 0;
    };
    static_assert(sizeof(Raw) == 16);

    void push(Raw raw);
    void count_text(std::uint64_t bytes);
    std::uint32_t text_length(const Raw& raw) const;
    CellView view_of(const Raw& raw) const;
    TableCells::Slot slot_of(const Raw& raw) const;
    void sort_by_position();
    void drop_merged_cells();

    const SharedStrings& strings_;
    const ReaderLimits& limits_;
    std::uint64_t text_budget_;
    std::uint64_t text_bytes_ = 0;
    std::uint64_t count_ = 0;
    // Fixed-size blocks, so that growing never copies what is held and building the table can
    // release them one by one; their memory comes from the system, so that each block released
    // while the table grows is given back at once.
    using Block = std::vector<Raw, PageAllocator<Raw>>;
    std::vector<Block> blocks_;
    std::string texts_;  // texts that are no shared string, each behind its 4-byte length
    std::vector<std::pair<CellPosition, CellPosition>> merged_;
    bool ordered_ = true;
    std::uint64_t last_position_ = 0;
};

}  // namespace yov
