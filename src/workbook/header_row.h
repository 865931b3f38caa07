#pragma once

#include <cstddef>

#include "workbook/table.h"

namespace yov {

// The table as if its sheet began at data row r: that row gives the headers (named as a header
// row is, with the sheet's column letters), the columns run from the leftmost to the rightmost
// column that holds a non-empty cell in that row or below, and the rows below that are empty
// within those columns are dropped. Rows keep their sheet row numbers. Requires r < the row
// count; throws Error "Worksheet '<name>' is empty" when no data row remains below r.
Table start_table_at_row(Table table, std::size_t r);

}  // namespace yov
