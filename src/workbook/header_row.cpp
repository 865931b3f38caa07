/*
 * Cuts a table down so that a chosen data row becomes its header. One scan finds the outermost
 * used columns, then the rows below are packed to the front of the same cells, and the table's
 * other fields are set to match the new shape.
 */
#include "header_row.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "header_names.h"
#include "workbook/error.h"
#include "workbook/text_form.h"

namespace yov {

Table start_table_at_row(Table table, std::size_t r) {
    const std::size_t width = table.column_count();
    const std::size_t rows = table.row_count();
    std::size_t first = width;
    std::size_t last = 0;
    for (std::size_t i = r; i < rows; ++i) {
        for (std::size_t c = 0; c < width; ++c) {
            if (!table.at(i, c).is_empty()) {
                first = std::min(first, c);
                last = std::max(last, c);
            }
        }
    }
    // Leaving here also keeps the unsigned subtractions below from wrapping.
    if (first == width || r + 1 >= rows)
        throw Error("Worksheet '" + table.sheet_name + "' is empty");

    const std::size_t new_width = last - first + 1;
    std::vector<std::string> header_texts;
    header_texts.reserve(new_width);
    // Read before any row moves: the first row kept is written to the front of the cells, over row
    // 0, which may be row r.
    for (std::size_t c = first; c <= last; ++c)
        header_texts.push_back(text_form(table.at(r, c)));
    const auto new_first_column = table.first_column + static_cast<std::uint32_t>(first);

    // Rows move towards the front of the same cells, never past a row still to be read, as no
    // row grows wider.
    std::vector<std::uint32_t> row_numbers;
    row_numbers.reserve(rows - r - 1);
    std::size_t kept = 0;
    for (std::size_t i = r + 1; i < rows; ++i) {
        bool blank = true;
        for (std::size_t c = first; c <= last && blank; ++c)
            blank = table.at(i, c).is_empty();
        if (blank)
            continue;
        // With width 5, first 1 and new_width 3, row 2 kept as the second row moves from cell 11
        // to cell 3.
        table.cells.move_cells(i * width + first, kept * new_width, new_width);
        row_numbers.push_back(table.sheet_row_number(i));
        ++kept;
    }
    // Reached when only row r itself holds anything.
    if (kept == 0)
        throw Error("Worksheet '" + table.sheet_name + "' is empty");

    table.header_row_number = table.sheet_row_number(r);
    table.row_numbers = std::move(row_numbers);
    table.cells.resize(kept * new_width);
    table.first_column = new_first_column;
    table.headers = header_names(std::move(header_texts), new_first_column);
    return table;
}

}  // namespace yov
