#pragma once

#include <optional>
#include <string>

#include "number_format.h"
#include "progress.h"
#include "shared_strings.h"
#include "table.h"

namespace yov {

class ZipPackage;

// What a worksheet's cells are read against.
struct WorkbookContext {
    const SharedStrings& strings;
    const DateStyles& date_styles;
    bool date1904 = false;
};

// Streams a worksheet part into a table (see SheetCells::build for its shape). None when the
// part turns out to be a chartsheet, dialog sheet or macro sheet. Fails on malformed XML, bad
// cell references or shared-string indexes, positions beyond the sheet's limits, an empty
// sheet, and when a limit of the package is exceeded. Reports the part's inflated bytes to
// progress; throws Stopped when a stop is requested.
std::optional<Table> read_worksheet(ZipPackage& package, const std::string& part,
                                    const std::string& sheet_name, const WorkbookContext& context,
                                    Progress& progress);

}  // namespace yov
