#pragma once

#include <optional>
#include <string>

#include "sheet_content.h"
#include "workbook/progress.h"
#include "workbook/table.h"
#include "xml_stream.h"

namespace yov {

class ZipPackage;

// Streams a worksheet part into a table (see SheetCells::build for its shape). None when the
// part turns out to be a chartsheet, dialog sheet or macro sheet. Fails on malformed XML, bad
// cell references or shared-string indexes, positions beyond the sheet's limits, an empty
// sheet, and when a limit of the package is exceeded. Reports the part's inflated bytes to
// progress; throws Stopped when a stop is requested.
std::optional<Table> read_worksheet(ZipPackage& package, const std::string& part,
                                    const std::string& sheet_name, const WorkbookContext& context,
                                    Progress& progress);

// Reads worksheet XML into content with expat alone; fails as read_worksheet does and throws
// NotAWorksheet (from content) at the root of a sheet that is no worksheet.
void parse_sheet_with_expat(ByteSource& source, SheetContent& content, std::size_t max_depth,
                            Progress& progress);

// Which parser reads worksheet parts: the tokenizer with expat behind it (the default), or
// expat alone. Process-wide; for the tests and benchmarks that compare the two.
enum class SheetParser { tokenizer, expat };
void set_sheet_parser(SheetParser parser);
SheetParser sheet_parser();

}  // namespace yov
