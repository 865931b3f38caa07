#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace yov {

// How a cell looks: an optional solid fill, the date-time number format, a bold font.
struct CellStyle {
    bool filled = false;
    std::uint32_t fill_rgb = 0;  // 0xRRGGBB
    bool date_time = false;
    bool bold = false;

    bool operator==(const CellStyle&) const = default;
};

// The cell formats of a workbook, numbered in order of first use as Excel's own writers do;
// format 0 is the plain default.
class StyleTable {
  public:
    // The number of the style, given a new one at its first use.
    int index_of(const CellStyle& style);
    // xl/styles.xml for the styles used so far.
    std::string styles_xml() const;

  private:
    std::vector<CellStyle> styles_{CellStyle{}};
};

}  // namespace yov
