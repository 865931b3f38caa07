/*
 * Turns a skipped row into its five cells and sizes the columns from those same cells, so the
 * widths follow what the sheet shows. Each width starts at its header's length, grows to the
 * longest cell and then gets the margin and the limit.
 */
#include "skipped_rows_sheet.h"

#include <algorithm>

#include "workbook/text_form.h"
#include "xlsx_writer/workbook_writer.h"

namespace yov {

namespace {

constexpr std::size_t kMaxColumnWidth = 60;
constexpr std::size_t kColumnMargin = 2;
constexpr std::string_view kDateTimeShown = "yyyy-mm-dd hh:mm:ss";

// A date-time counts as its fixed shown form of 19 characters, whatever its value; numbers and
// booleans are measured by their text form.
std::size_t shown_width(const CellValue& cell) {
    switch (cell.kind()) {
        case CellValue::Kind::empty:
            return 0;
        case CellValue::Kind::text:
            return char_count(cell.as_text());
        case CellValue::Kind::datetime:
            return kDateTimeShown.size();
        case CellValue::Kind::number:
        case CellValue::Kind::boolean:
            break;
    }
    return text_form(cell).size();
}

}  // namespace

std::array<CellValue, 5> skipped_row_cells(const SkippedRow& row) {
    return {CellValue::number(row.SheetRow), row.Pallet, CellValue::text(row.Artikelnr), row.RMABox,
            CellValue::text(row.Reason)};
}

std::array<std::size_t, 5> skipped_rows_widths(const std::vector<SkippedRow>& rows) {
    std::array<std::size_t, 5> widths{};
    for (std::size_t c = 0; c < widths.size(); ++c)
        widths[c] = kSkippedRowsHeaders[c].size();
    for (const SkippedRow& row : rows) {
        const std::array<CellValue, 5> cells = skipped_row_cells(row);
        for (std::size_t c = 0; c < widths.size(); ++c)
            widths[c] = std::max(widths[c], shown_width(cells[c]));
    }
    // The margin comes before the limit: a longest text of 12 gives 14, and one of 75 gives 60.
    for (std::size_t& width : widths)
        width = std::min(width + kColumnMargin, kMaxColumnWidth);
    return widths;
}

}  // namespace yov
