#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "number_format.h"
#include "shared_strings.h"
#include "sheet_cells.h"
#include "workbook/reader_limits.h"

namespace yov {

// What a worksheet's cells are read against.
struct WorkbookContext {
    const SharedStrings& strings;
    const DateStyles& date_styles;
    bool date1904 = false;
};

// Thrown at the root element of a chartsheet, dialog sheet or macro sheet.
struct NotAWorksheet {};

// The attributes without namespace that the sheet's elements are read by; none when absent.
struct SheetAttributes {
    std::optional<std::string_view> r;
    std::optional<std::string_view> t;
    std::optional<std::string_view> s;
    std::optional<std::string_view> ref;
};

// Turns the element events of a worksheet part into its cells, whichever parser produces
// them: the elements that matter are matched by local name in the SpreadsheetML namespaces,
// every other element is passed over with its content. Throws Error on bad cell references,
// shared-string indexes or positions beyond the sheet's limits, and when a limit is exceeded;
// NotAWorksheet at the root of a sheet that is no worksheet.
class SheetContent {
  public:
    SheetContent(const WorkbookContext& context, const ReaderLimits& limits);

    // Content that takes up the part inside sheetData, between two rows, knowing nothing of
    // the rows before: its cells are those read from there on.
    static SheetContent within_sheet_data(const WorkbookContext& context,
                                          const ReaderLimits& limits);

    // spreadsheet: the element is in a SpreadsheetML namespace (or none).
    void start(bool spreadsheet, std::string_view local, const SheetAttributes& attributes);
    void end(bool spreadsheet, std::string_view local);
    // Character data, in pieces of any size.
    void text(std::string_view text);

    // Rows begun so far, a measure of progress.
    std::uint64_t rows_seen() const { return rows_seen_; }
    SheetCells take_cells() && { return std::move(cells_); }
    // Inside sheetData, between two rows: no cell open, nothing being collected.
    bool between_rows() const;
    // A row or cell was placed by the rows before this content began (a row or cell without
    // r before any with one), so that its cells may be wrong.
    bool placed_by_unknown_rows() const { return placed_by_unknown_; }

  private:
    enum class CellType : std::uint8_t {
        number,
        shared_string,
        inline_string,
        formula_string,
        boolean,
        error,
        date
    };

    static void check_root(bool spreadsheet, std::string_view local);
    void add_merged_range(std::optional<std::string_view> ref);
    std::string cell_name() const;
    void start_row(std::optional<std::string_view> r);
    void start_cell(const SheetAttributes& attributes);
    void finish_cell();
    void add_shared_string();
    void add_number();

    const WorkbookContext& context_;
    const ReaderLimits& limits_;
    SheetCells cells_;

    bool seen_root_ = false;
    bool in_sheet_data_ = false;
    std::uint32_t row_ = 0;
    std::uint32_t next_row_ = 0;
    std::uint64_t rows_seen_ = 0;

    std::uint32_t column_ = 0;
    std::uint32_t next_column_ = 0;
    // Whether row_, next_row_ and next_column_ follow from what this content read.
    bool row_known_ = true;
    bool next_row_known_ = true;
    bool next_column_known_ = true;
    bool placed_by_unknown_ = false;

    bool in_cell_ = false;
    CellType type_ = CellType::number;
    std::size_t style_ = 0;
    bool has_value_ = false;
    bool has_inline_ = false;
    bool in_inline_ = false;
    int phonetic_depth_ = 0;
    std::string value_;
    std::string inline_text_;
    std::string* collecting_ = nullptr;
};

}  // namespace yov
