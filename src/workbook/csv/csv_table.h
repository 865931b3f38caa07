#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/reader_limits.h"
#include "workbook/table.h"
#include "workbook/table_cells.h"

namespace yov {

// The fields of a delimited text file, record by record, built straight into the table's
// cells: the first record with a field is the header row, later records with a field are data
// rows, and the columns reach from the leftmost to the rightmost field that holds anything.
class CsvTable {
  public:
    // Whether the first record with a field is the header row, or the table is a later stretch
    // of the file whose records are all data rows.
    enum class FirstRecord : std::uint8_t { header, data };

    // expected_text_bytes: room for the texts taken at once, at most the text limit.
    CsvTable(const ReaderLimits& limits, std::uint64_t expected_cells,
             std::uint64_t expected_text_bytes, FirstRecord first = FirstRecord::header);

    // A non-empty field of the current record; columns rise within a record. Fails when the
    // table would exceed the cell or text limits.
    void add_field(std::uint32_t column, std::string_view text);
    // Ends the current record, which begins on the given line (counted from 0).
    void end_record(std::uint32_t line);

    bool has_header() const { return has_header_; }
    // Appends the rows of a later stretch of the file, whose lines are counted from line_base,
    // after all records of this one. False, leaving this table as it was, when the joined table
    // would exceed the cell or text limits.
    bool append(CsvTable& later, std::uint32_t line_base);

    // Empties a table of a later stretch for the next one, keeping its memory.
    void clear_stretch();

    // The table. Fails with "Worksheet '<name>' is empty" when there is no data row.
    Table build(const std::string& sheet_name) &&;

  private:
    const ReaderLimits& limits_;
    std::uint64_t text_bytes_ = 0;
    TableCells cells_;
    std::size_t record_start_ = 0;
    std::uint32_t record_first_ = UINT32_MAX;  // the record's first column with a field
    bool has_header_ = false;
    std::vector<std::string> header_texts_;
    std::uint32_t header_line_ = 0;
    // Cells stored per data row: up to its last field, empty cells before the fields included.
    std::vector<std::uint16_t> widths_;
    std::vector<std::uint32_t> row_numbers_;
    std::uint32_t first_column_ = UINT32_MAX;
    std::uint32_t width_ = 0;
};

}  // namespace yov
