#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "workbook/progress.h"
#include "workbook/reader_limits.h"
#include "workbook/table.h"
#include "xml_stream.h"

namespace yov {

// Reads delimited text in UTF-8 from the start of file (a leading BOM left out) as CsvFields
// would in one go, but in stretches of about stretch_bytes cut at line ends, parsed on up to
// threads threads side by side and joined in order. A cut is kept only when the stretch before
// it turns out to end outside quotes. Gives nothing when the result could differ from the
// serial read's: a byte that is no UTF-8, a NUL byte, a file past the size limit, a cut inside
// quotes, no header row in the first stretch, or any limit or field error, which the serial
// read reports in its own words; nothing, too, when the first stretches hold fields so long
// that the serial read is the faster. Reports progress and throws Stopped on a stop request.
std::optional<Table> read_csv_stretches(ByteSource& file, const std::string& sheet_name,
                                        const ReaderLimits& limits, Progress& progress,
                                        std::optional<char> delimiter, std::size_t stretch_bytes,
                                        unsigned threads);

}  // namespace yov
