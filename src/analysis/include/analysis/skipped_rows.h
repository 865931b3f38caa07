#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/rma_box.h"
#include "workbook/cell_value.h"
#include "workbook/cell_view.h"

namespace yov {

// A row of the main table that set matching reports in no entry, with what the user needs to
// find and mend it.
struct SkippedRow {
    std::size_t row;         // the row's place in the table
    std::uint32_t SheetRow;  // the row's number as the spreadsheet shows it
    CellValue Pallet;        // the pallet cell as entries carry it
    std::string Artikelnr;   // the article text
    CellValue RMABox;        // the box cell as read
    std::string Reason;
};

// Why a box cell holds no valid label ("No RMA box", "Not a label current/total", ...), by the
// first of the checks that fails; none for a valid label. Never fails.
std::optional<std::string> invalid_label_reason(CellView box_cell);

// Why a valid label takes no part in the sets of its article, whose largest box total is
// largest_total ("Total below the article's largest total (3)", "Written differently from
// 2/3"); none when it takes part.
std::optional<std::string> unused_label_reason(RmaBoxNumbers numbers, bool canonical,
                                               int largest_total);

// "No RMA box: 2; Box total above 1000: 1": each reason with its number of rows, reasons in the
// order of their first row. The rows are in sheet order.
std::string reason_counts(const std::vector<SkippedRow>& rows);

}  // namespace yov
