#pragma once

#include <string>

#include "workbook/progress.h"
#include "workbook/reader_limits.h"
#include "workbook/table.h"

namespace yov {

// True when the file name ends in .csv or .txt, in any case: the names under which a file that
// is no workbook is read as delimited text.
bool has_delimited_text_name(const std::string& path);

// Reads a delimited text file (an ERP's CSV export) into a table, as a spreadsheet shows it but
// without converting anything: every non-empty field is a text cell exactly as written, an empty
// field an empty cell. UTF-8 (a leading BOM skipped), else Windows-1252; the delimiter is the
// most frequent of ";", "," and tab in the first non-empty line; RFC 4180 quoting; CRLF, LF or
// CR line ends. The sheet name is the file's name and row numbers are the lines where records
// begin. Reports the bytes read to progress and throws Stopped on a stop request. Fails with
// Error (without the reading prefix) when the file cannot be read, holds a NUL byte, has a
// quote that never closes, exceeds the limits, or gives no data row ("Worksheet '<name>' is
// empty").
Table read_csv_file(const std::string& path, const ReaderLimits& limits, Progress& progress);
// The same, with stretches of about stretch_bytes read on up to threads threads side by side
// (none: all on this thread), falling back to the read on one thread wherever the stretches
// could give another result.
Table read_csv_file(const std::string& path, const ReaderLimits& limits, Progress& progress,
                    std::size_t stretch_bytes, unsigned threads);

}  // namespace yov
