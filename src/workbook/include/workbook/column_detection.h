#pragma once

#include <iosfwd>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "workbook/table.h"

namespace yov {

// Standard key ("pallet", "artikelnr", "rma_box", ...) to the header of the detected column,
// exactly as the header stands in the table. Only detected keys are present.
using ColumnMap = std::map<std::string, std::string, std::less<>>;

// Finds the standard columns of a table by its headers. "main" selects the main pattern table,
// any other file type the stock one. Prints the available columns and the detection lines to
// out. Never fails.
ColumnMap detect_column_names(const Table& table, std::string_view file_type, std::ostream& out);

// The standard keys a table of the file type must have: pallet, artikelnr and rma_box for
// "main", artikelnr and rma_box for any other.
std::span<const std::string_view> required_columns(std::string_view file_type);

// Finds the header row, then the columns (detect_column_names). When the table's header row
// lacks a required column, the next 20 non-empty rows are tried in turn, and the first whose
// cells, trimmed and lower-cased, contain a pattern of every required key becomes the header
// row: the table is then made to begin at that row (start_table_at_row), which fails with Error
// "Error reading Excel file: Worksheet '<name>' is empty" when no data row remains. Otherwise the
// table is left as it is.
ColumnMap detect_columns(Table& table, std::string_view file_type, std::ostream& out);

// The table column of a detected key. Throws Error when the key was not detected or its header
// is not one of the table's.
std::size_t column_of(const Table& table, const ColumnMap& column_map, std::string_view key);

// Lower-casing for header matching: ASCII A-Z to a-z, U+0130 to i, U+212A to k; everything
// else unchanged.
std::string lower_for_matching(std::string_view text);

}  // namespace yov
