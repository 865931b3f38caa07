/*
 * Collects delimited fields into one flat run of cells and turns them into a Table. Fields arrive
 * through add_field, and end_record closes each record, storing only the cells up to its last
 * field, so rows differ in length and widths_ is what tells them apart. Tables filled from later
 * stretches are joined with append, in file order and between records. build comes last, consumes
 * the table and lays the uneven rows out as a rectangle.
 */
#include "csv_table.h"

#include <algorithm>
#include <iterator>

#include "header_names.h"
#include "workbook/error.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace yov {

namespace {

// The slots of a large table are written page by page as records come; on Linux huge pages take
// them in a few faults per 2 MiB instead of one per 4 KiB, and still only as they are written.
void advise_huge_pages(const void* data, std::size_t bytes) {
#if defined(__linux__)
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // The start is rounded up and the end down to whole huge pages, so memory outside the buffer
    // is not advised. A buffer from 1 MiB to 6.5 MiB gives 2 MiB to 6 MiB; one without a whole
    // huge page gives nothing.
    const std::uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + bytes) & ~(kHugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    static_cast<void>(data);
    static_cast<void>(bytes);
#endif
}

}  // namespace

// With FirstRecord::data the header counts as already seen, so end_record stores even the first
// record as a row.
CsvTable::CsvTable(const ReaderLimits& limits, std::uint64_t expected_cells,
                   std::uint64_t expected_text_bytes, FirstRecord first)
    : limits_(limits), has_header_(first == FirstRecord::data) {
    cells_.reserve(std::min(expected_cells, limits.table_cells));
    advise_huge_pages(cells_.slots().data(), cells_.slots().capacity() * sizeof(TableCells::Slot));
    // The texts never outgrow the file, and pages reserved but never written cost no memory:
    // reserving them all spares the copies of a growing buffer.
    cells_.own_texts().reserve(std::min(expected_text_bytes, limits.text_bytes));
}

void CsvTable::add_field(std::uint32_t column, std::string_view text) {
    text_bytes_ += text.size();
    if (text_bytes_ > limits_.text_bytes) {
        throw Error("The file holds too much text (more than " +
                    std::to_string(limits_.text_bytes) + " bytes in its fields)");
    }
    const std::size_t position = record_start_ + column;
    if (position >= limits_.table_cells) {
        throw Error("The table is too large (more than " + std::to_string(limits_.table_cells) +
                    " cells)");
    }
    // Skipped columns become empty cells: with record_start_ 10 and 11 cells stored, a field in
    // column 3 grows the run to 13 and lands at index 13. This relies on columns rising within a
    // record.
    if (cells_.size() < position)
        cells_.resize(position);
    cells_.push_text(text);
    record_first_ = std::min(record_first_, column);
}

void CsvTable::end_record(std::uint32_t line) {
    const std::size_t width = cells_.size() - record_start_;
    // A record without fields leaves no row, but its line still counts, as the caller passes the
    // line numbers.
    if (width == 0)
        return;
    first_column_ = std::min(first_column_, record_first_);
    width_ = std::max(width_, static_cast<std::uint32_t>(width));
    record_first_ = UINT32_MAX;
    if (!has_header_) {
        has_header_ = true;
        header_line_ = line;
        // The header's texts are copied out before the cells are cleared, so the first data row
        // starts at index 0 again. Its columns still count in first_column_ and width_.
        for (const CellView cell : cells_)
            header_texts_.emplace_back(cell.is_text() ? cell.as_text() : std::string_view());
        cells_.clear();
        return;
    }
    widths_.push_back(static_cast<std::uint16_t>(width));
    row_numbers_.push_back(line + 1);
    record_start_ = cells_.size();
}

bool CsvTable::append(CsvTable& later, std::uint32_t line_base) {
    const std::vector<TableCells::Slot>& more = later.cells_.slots();
    // Both limits are checked before anything changes, which keeps this table intact when the
    // answer is false.
    if (cells_.size() + more.size() > limits_.table_cells ||
        text_bytes_ + later.text_bytes_ > limits_.text_bytes)
        return false;
    std::vector<TableCells::Slot>& slots = cells_.slots();
    const std::uint64_t text_base = cells_.own_texts().size();
    if (text_base == 0) {
        slots.insert(slots.end(), more.begin(), more.end());
    } else {
        for (TableCells::Slot slot : more) {
            // A text's payload is its offset in its own table's buffer. With 100 bytes already
            // here, offset 5 becomes 105.
            if (slot.kind == CellKind::text && slot.arena == TableCells::Arena::own)
                slot.payload += text_base;
            slots.push_back(slot);
        }
    }
    cells_.own_texts().append(later.cells_.own_texts());
    text_bytes_ += later.text_bytes_;
    record_start_ = cells_.size();
    widths_.insert(widths_.end(), later.widths_.begin(), later.widths_.end());
    for (const std::uint32_t row : later.row_numbers_)
        row_numbers_.push_back(row + line_base);
    first_column_ = std::min(first_column_, later.first_column_);
    width_ = std::max(width_, later.width_);
    return true;
}

// has_header_ stays set, so the next stretch's first record is again a data row.
void CsvTable::clear_stretch() {
    text_bytes_ = 0;
    cells_.clear();
    record_start_ = 0;
    record_first_ = UINT32_MAX;
    widths_.clear();
    row_numbers_.clear();
    first_column_ = UINT32_MAX;
    width_ = 0;
}

Table CsvTable::build(const std::string& sheet_name) && {
    if (widths_.empty())
        throw Error("Worksheet '" + sheet_name + "' is empty");
    const std::uint64_t rows = widths_.size();
    const std::uint32_t columns = width_ - first_column_;
    // Stored cells leave out the empty ends of rows, so the rectangle can be far larger: 1000 rows
    // of width 1 and one of 500 store 1500 cells but need 500,500.
    if (rows * columns > limits_.table_cells) {
        throw Error("The table is too large: it would hold " + std::to_string(rows * columns) +
                    " cells (at most " + std::to_string(limits_.table_cells) + ")");
    }
    Table table;
    table.sheet_name = sheet_name;
    table.header_row_number = header_line_ + 1;
    table.first_column = first_column_;
    table.row_numbers = std::move(row_numbers_);
    // Data rows may be wider than the header; the columns beyond it get empty texts.
    header_texts_.resize(width_);
    table.headers = header_names(
        std::vector<std::string>(std::make_move_iterator(header_texts_.begin() + first_column_),
                                 std::make_move_iterator(header_texts_.end())),
        first_column_);

    const bool full = first_column_ == 0 && std::all_of(widths_.begin(), widths_.end(),
                                                        [&](auto w) { return w == width_; });
    if (full) {
        table.cells = std::move(cells_);
    } else if (first_column_ == 0) {
        // Short rows are spread out in place, from the last one down: a row's place in the
        // table lies at or above where it was stored, and above the rows stored before it.
        std::vector<TableCells::Slot>& slots = cells_.slots();
        std::size_t stored_end = slots.size();
        slots.resize(rows * columns);
        for (std::size_t r = rows; r-- > 0;) {
            const std::size_t stored = stored_end - widths_[r];
            const auto place = slots.begin() + static_cast<std::ptrdiff_t>(r * columns);
            if (stored != r * columns) {
                // Old and new places can overlap, hence the backward move. Widths 1, 3, 2 become 9
                // slots: row 2 moves from 4 to 6, then row 1 from 1 to 3.
                std::move_backward(slots.begin() + static_cast<std::ptrdiff_t>(stored),
                                   slots.begin() + static_cast<std::ptrdiff_t>(stored_end),
                                   place + widths_[r]);
            }
            // This runs for unmoved rows too, since the slots behind them may still hold cells of
            // the rows already moved.
            std::fill(place + widths_[r], place + columns, TableCells::Slot());
            stored_end = stored;
        }
        table.cells = std::move(cells_);
    } else {
        const std::vector<TableCells::Slot>& stored_slots = cells_.slots();
        std::vector<TableCells::Slot>& slots = table.cells.slots();
        slots.resize(rows * columns);
        std::size_t stored = 0;
        for (std::size_t r = 0; r < rows; ++r) {
            const std::size_t width = widths_[r];
            if (width > first_column_) {
                std::copy(
                    stored_slots.begin() + static_cast<std::ptrdiff_t>(stored + first_column_),
                    stored_slots.begin() + static_cast<std::ptrdiff_t>(stored + width),
                    slots.begin() + static_cast<std::ptrdiff_t>(r * columns));
            }
            stored += width;
        }
        // The slots were copied with their offsets unchanged, so the text buffer must move over
        // whole.
        table.cells.own_texts() = std::move(cells_.own_texts());
    }
    return table;
}

}  // namespace yov
