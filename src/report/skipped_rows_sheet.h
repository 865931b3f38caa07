#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "analysis/skipped_rows.h"
#include "workbook/cell_value.h"

namespace yov {

// What the report's "Skipped rows" sheet holds, whatever writer stores it: one row per row of
// the main table that the report leaves out. The sheet exists only when there are such rows; it
// is unfilled, with its header row bold, frozen and under an autofilter, like PalletView's.
inline constexpr std::string_view kSkippedRowsSheetName = "Skipped rows";
inline constexpr std::array<std::string_view, 5> kSkippedRowsHeaders = {
    "Row", "Pallet", "Artikelnr", "RMABox", "Reason"};

// The cells of the row's line: its sheet row number as a number, the pallet and box cells with
// their kinds (a date-time is shown as yyyy-mm-dd hh:mm:ss, as in PalletView), the article text
// and the reason as texts. An empty text is shown as an empty cell.
std::array<CellValue, 5> skipped_row_cells(const SkippedRow& row);

// The width of each column in characters, sized as PalletView's columns are: its longest shown
// text, header included, plus a margin, at most 60.
std::array<std::size_t, 5> skipped_rows_widths(const std::vector<SkippedRow>& rows);

}  // namespace yov
