#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "xlsx_styles.h"
#include "xlsx_writer/workbook_writer.h"

namespace yov {

// The numbers of the cell styles of one sheet's data rows, fixed before the rows are written,
// so that slices of rows can be written side by side and still number the styles as one
// writer going through the rows in order would: at their first use.
class SheetStyles {
  public:
    // Numbers in styles the styles that the rows use, scanning slices of them on up to
    // `threads` threads; throws what a row threw.
    SheetStyles(const SheetRows& rows, std::size_t columns, StyleTable& styles, unsigned threads);
    // Numbers the styles of the looks, in their order.
    SheetStyles(const std::vector<CellLook>& looks, StyleTable& styles);
    // The sheet's styles from its cell looks when it has them, else from scanning its rows.
    SheetStyles(const WorkbookSheet& sheet, StyleTable& styles, unsigned threads);

    // The number of a style the rows use.
    int index_of(const CellStyle& style) const { return std::max(find(style), 0); }

  private:
    int find(const CellStyle& style) const;
    void number(const CellStyle& style, StyleTable& styles);

    std::vector<std::pair<CellStyle, int>> numbers_;
};

}  // namespace yov
