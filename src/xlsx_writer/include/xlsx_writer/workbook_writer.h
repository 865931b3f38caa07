#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/cell_value.h"
#include "workbook/progress.h"
#include "xlsx_styles.h"

namespace yov {

// One cell as a sheet row gives it. Texts are taken as they come: the writer makes them fit a
// cell (cell_text) and escapes them.
struct SheetCell {
    enum class Kind { empty, number, text, boolean, date_time };
    Kind kind = Kind::empty;
    double number = 0;  // the number, the date-time serial, or 1 and 0 for TRUE and FALSE
    std::string_view text;
};

// The cell of a value, its kind kept; the text stays the value's.
SheetCell sheet_cell(const CellValue& value);

// The data rows of one sheet, asked for once each, in order, from one thread.
class SheetRows {
  public:
    virtual ~SheetRows() = default;
    virtual std::size_t size() const = 0;
    // Sets one cell per column for data row i and its fill (0xRRGGBB), if any; the texts stay
    // valid until the next call.
    virtual void row(std::size_t i, std::vector<SheetCell>& cells,
                     std::optional<std::uint32_t>& fill) = 0;
};

// A sheet with a bold, frozen header row and an autofilter over the header and all data rows.
struct WorkbookSheet {
    std::string name;
    std::vector<std::string> headers;
    std::vector<double> widths;  // in characters, one per column
    SheetRows* rows = nullptr;
    // No fewer bytes than the texts of the data rows take in the sheet (cell_xml_bytes_bound
    // of each); a sheet that may grow past 4 GiB is stored with the zip64 extension.
    std::uint64_t text_xml_bytes_bound = 0;
};

// The most bytes the text takes in a sheet, made fit for a cell and escaped.
std::uint64_t cell_xml_bytes_bound(std::string_view text);

// Takes a piece of sheet XML; may leave the string with any content.
using XmlSink = std::function<void(std::string&)>;

// Gives the XML part of the sheet to sink in pieces of about a megabyte, the first sheet of a
// workbook being the active one, its cell styles numbered in styles. Adds its data rows to done
// (of total) as it reports them to progress; throws Stopped when a stop is requested.
void write_sheet_xml(const WorkbookSheet& sheet, bool active, StyleTable& styles,
                     const XmlSink& sink, Progress& progress, std::uint64_t& done,
                     std::uint64_t total);

// Writes the workbook of the sheets as the new file path, the first sheet active, each sheet's
// XML compressed on up to `threads` threads. Reports the data rows written to progress and
// throws Stopped when a stop is requested; throws Error with the reason on any failure. Either
// may leave a partial file at path for the caller to remove.
void write_workbook(const std::vector<WorkbookSheet>& sheets, const std::filesystem::path& path,
                    Progress& progress, unsigned threads);

}  // namespace yov
