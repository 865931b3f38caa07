#pragma once

#include <memory>

#include "report_rows.h"
#include "workbook/progress.h"
#include "xlsx_writer/workbook_writer.h"

namespace yov {

// The PalletView sheet of the report rows: headers, cells, row fills and the column widths,
// which head the sheet and so are measured over all rows first, on up to `threads` threads.
// Reports the rows measured to progress; throws Stopped when a stop is requested. Refers to
// rows, which must outlive it.
class PalletViewSheet {
  public:
    PalletViewSheet(const ReportRows& rows, Progress& progress, unsigned threads = 1);
    ~PalletViewSheet();

    const WorkbookSheet& sheet() const { return sheet_; }

  private:
    std::unique_ptr<SheetRows> cells_;
    WorkbookSheet sheet_;
};

}  // namespace yov
