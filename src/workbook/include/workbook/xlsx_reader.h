#pragma once

#include <string>

#include "workbook/progress.h"
#include "workbook/reader_limits.h"
#include "workbook/table.h"

namespace yov {

// Reads the first worksheet of an Office Open XML workbook (.xlsx, .xlsm) into a table; a file
// named *.csv or *.txt that is no workbook is read as delimited text (see csv_reader.h).
// Throws Error with a message that begins "Error reading Excel file: " on any failure: the file
// cannot be opened or is no such workbook, has no worksheet, or its first worksheet is empty.
Table read_excel_file(const std::string& file_path);
// The same, reporting the first worksheet's inflated bytes (or a text file's bytes read) to
// progress; throws Stopped (not Error) when progress asks for a stop.
Table read_excel_file(const std::string& file_path, Progress& progress);
// read_excel_file with other limits than the defaults.
Table read_excel_file(const std::string& file_path, const ReaderLimits& limits);
Table read_excel_file(const std::string& file_path, const ReaderLimits& limits, Progress& progress);

}  // namespace yov
