#pragma once

#include <string>

#include "table.h"

namespace yov {

// Reads the first worksheet of an Office Open XML workbook (.xlsx, .xlsm) into a table.
// Throws Error with a message that begins "Error reading Excel file: " on any failure: the file
// cannot be opened or is no such workbook, has no worksheet, or its first worksheet is empty.
Table read_excel_file(const std::string& file_path);

}  // namespace yov
