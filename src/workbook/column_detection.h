#pragma once

#include <iosfwd>
#include <map>
#include <string>
#include <string_view>

#include "table.h"

namespace yov {

// Standard key ("pallet", "artikelnr", "rma_box", ...) to the header of the detected column,
// exactly as the header stands in the table. Only detected keys are present.
using ColumnMap = std::map<std::string, std::string, std::less<>>;

// Finds the standard columns of a table by its headers. "main" selects the main pattern table,
// any other file type the stock one. Prints the available columns and the detection lines to
// out. Never fails.
ColumnMap detect_column_names(const Table& table, std::string_view file_type, std::ostream& out);

}  // namespace yov
