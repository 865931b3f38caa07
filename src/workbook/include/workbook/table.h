#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/cell_view.h"
#include "workbook/table_cells.h"

namespace yov {

// A worksheet as a table: the headers in column order, then the data rows in sheet order.
// Headers are distinct. Cells are stored row by row, column_count() cells per row.
struct Table {
    std::string sheet_name;
    std::vector<std::string> headers;
    TableCells cells;
    // Where the table stands in its sheet, as the spreadsheet numbers it: the header row's
    // number (from 1), the sheet column of the first column (0 for column A), and the row number
    // of each data row. A table made in code may leave row_numbers empty.
    std::uint32_t header_row_number = 1;
    std::uint32_t first_column = 0;
    std::vector<std::uint32_t> row_numbers;

    // The sheet row number of data row r; a table without row numbers counts its data rows
    // from the row below the header row.
    std::uint32_t sheet_row_number(std::size_t r) const {
        return r < row_numbers.size() ? row_numbers[r]
                                      : header_row_number + 1 + static_cast<std::uint32_t>(r);
    }

    std::size_t column_count() const { return headers.size(); }
    std::size_t row_count() const { return headers.empty() ? 0 : cells.size() / headers.size(); }
    // The cells of data row r, read in place.
    struct Row {
        TableCells::Iterator first;
        TableCells::Iterator last;
        TableCells::Iterator begin() const { return first; }
        TableCells::Iterator end() const { return last; }
    };
    Row row(std::size_t r) const {
        return {TableCells::Iterator(&cells, r * headers.size()),
                TableCells::Iterator(&cells, (r + 1) * headers.size())};
    }
    CellView at(std::size_t r, std::size_t c) const { return cells[r * headers.size() + c]; }

    // The position of the column with this header, or none.
    std::optional<std::size_t> column_index(std::string_view header) const {
        for (std::size_t c = 0; c < headers.size(); ++c) {
            if (headers[c] == header)
                return c;
        }
        return std::nullopt;
    }
};

}  // namespace yov
