#pragma once

#include <string>

#include "progress.h"
#include "table.h"

namespace yov {

// Reads the first worksheet of an Office Open XML workbook (.xlsx, .xlsm) into a table.
// Throws Error with a message that begins "Error reading Excel file: " on any failure: the file
// cannot be opened or is no such workbook, has no worksheet, or its first worksheet is empty.
Table read_excel_file(const std::string& file_path);
// The same, reporting the first worksheet's inflated bytes to progress; throws Stopped (not
// Error) when progress asks for a stop.
Table read_excel_file(const std::string& file_path, Progress& progress);

}  // namespace yov
