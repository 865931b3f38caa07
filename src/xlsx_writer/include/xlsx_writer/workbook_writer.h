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

namespace yov {

// The most a spreadsheet cell holds, in UTF-16 code units.
inline constexpr std::size_t kMaxCellUnits = 32767;

// A text that surely holds more than kMaxCellUnits code units once valid: builders of long
// texts may stop there, as cell_text cuts the rest anyway.
inline constexpr std::size_t kCellTextBudgetBytes = 4 * kMaxCellUnits;

// The text as a cell can hold it: invalid UTF-8 replaced by U+FFFD, characters that XML cannot
// carry (control characters but tab, line feed and carriage return; U+FFFE, U+FFFF) dropped,
// and a text of more than kMaxCellUnits UTF-16 code units cut to fit, its last kept character
// replaced by "…". Never splits a character.
std::string cell_text(std::string_view text);

// The number of characters of a valid UTF-8 text.
std::size_t char_count(std::string_view text);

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

// The data rows of one sheet. The writer asks for each row more than once, for slices of rows
// on several threads at once.
class SheetRows {
  public:
    virtual ~SheetRows() = default;
    virtual std::size_t size() const = 0;
    // Sets one cell per column for data row i and its fill (0xRRGGBB), if any; the texts stay
    // valid until the next call on the same thread. Safe to call from several threads at once.
    virtual void row(std::size_t i, std::vector<SheetCell>& cells,
                     std::optional<std::uint32_t>& fill) const = 0;
};

// The look of a data cell: its row's fill (0xRRGGBB), if any, and whether it shows a date-time.
struct CellLook {
    std::optional<std::uint32_t> fill;
    bool date_time = false;

    bool operator==(const CellLook&) const = default;
};

// Adds the look to looks unless it is there already: looks in the order of their first use.
inline void note_look(std::vector<CellLook>& looks, const CellLook& look) {
    for (const CellLook& known : looks) {
        if (known == look) {
            return;
        }
    }
    looks.push_back(look);
}

// A sheet with a bold, frozen header row and an autofilter over the header and all data rows.
struct WorkbookSheet {
    std::string name;
    std::vector<std::string> headers;
    std::vector<double> widths;  // in characters, one per column
    const SheetRows* rows = nullptr;
    // No fewer bytes than the texts of the data rows take in the sheet (cell_xml_bytes_bound
    // of each). A sheet whose bound passes 4 GiB keeps room for zip64 sizes in its local
    // header; only a sheet that does pass 4 GiB uses the zip64 extension.
    std::uint64_t text_xml_bytes_bound = 0;
    // The looks of the data cells in the order of their first use, row by row and cell by cell,
    // empty cells too (note_look), when the sheet's maker has them at hand from measuring the
    // rows; without them the writer reads every row once more to find them.
    std::optional<std::vector<CellLook>> cell_looks;
};

// The most bytes the text takes in a sheet, made fit for a cell and escaped: its own size for
// valid UTF-8 with nothing to escape, more only for escapes and invalid bytes.
std::uint64_t cell_xml_bytes_bound(std::string_view text);

// Writes the workbook of the sheets as the new file path, the first sheet active, each sheet's
// XML written and compressed in slices of rows on up to `threads` threads. Reports the data rows
// written to progress and throws Stopped when a stop is requested; throws Error with the reason on
// any failure. Either may leave a partial file at path for the caller to remove.
void write_workbook(const std::vector<WorkbookSheet>& sheets, const std::filesystem::path& path,
                    Progress& progress, unsigned threads);

// The compressing threads a writer uses on this machine: up to 8, at most one per core.
unsigned writer_threads();

}  // namespace yov
