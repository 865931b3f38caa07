/*
 * Builds the report workbook from sheets that are put together first and written in one go:
 * PalletView, then the skipped rows if there are some, then the work lists' sheets. The shorter
 * overloads fill in what is left out and end in the last one, which sets up the progress, measures
 * PalletView and hands the sheets to write_workbook. The skipped rows' sheet only points at its
 * row source, so that source has to last until the writing is over.
 */
#include "report_writer.h"

#include <array>
#include <string>

#include "pallet_view_sheet.h"
#include "part_progress.h"
#include "skipped_rows_sheet.h"
#include "xlsx_writer/workbook_writer.h"

namespace yov {

namespace {

// The "Skipped rows" sheet's rows as the sheet writer asks for them: unfilled.
class SkippedRows final : public SheetRows {
  public:
    explicit SkippedRows(const std::vector<SkippedRow>& rows) : rows_(rows) {}

    std::size_t size() const override { return rows_.size(); }

    // Indexes cells without resizing it, so the caller passes room for all the columns. The values
    // are per thread, so threads asking for rows at the same time do not overwrite each other's
    // texts.
    void row(std::size_t i, std::vector<SheetCell>& cells,
             std::optional<std::uint32_t>&) const override {
        // The cells' texts live here until this thread asks for its next row.
        thread_local std::array<CellValue, kSkippedRowsHeaders.size()> values;
        values = skipped_row_cells(rows_[i]);
        for (std::size_t col = 0; col < values.size(); ++col) {
            cells[col] = sheet_cell(values[col]);
        }
    }

  private:
    const std::vector<SkippedRow>& rows_;
};

WorkbookSheet skipped_rows_sheet(const std::vector<SkippedRow>& rows, const SheetRows& cells) {
    WorkbookSheet sheet;
    sheet.name = kSkippedRowsSheetName;
    sheet.headers.assign(kSkippedRowsHeaders.begin(), kSkippedRowsHeaders.end());
    for (const std::size_t width : skipped_rows_widths(rows)) {
        sheet.widths.push_back(static_cast<double>(width));
    }
    // Only the address is kept: cells must outlive the returned sheet.
    sheet.rows = &cells;
    // The row number and the number or date-time cells take a few bytes each.
    constexpr std::uint64_t kNumberBytes = 3 * 32;
    for (const SkippedRow& row : rows) {
        sheet.text_xml_bytes_bound +=
            kNumberBytes + cell_xml_bytes_bound(row.Artikelnr) + cell_xml_bytes_bound(row.Reason);
        // A pallet or box that is not text is covered by kNumberBytes already, so only texts add
        // to the bound.
        for (const CellValue* value : {&row.Pallet, &row.RMABox}) {
            if (value->is_text()) {
                sheet.text_xml_bytes_bound += cell_xml_bytes_bound(value->as_text());
            }
        }
    }
    return sheet;
}

}  // namespace

void write_report_workbook(const ReportRows& rows, const std::filesystem::path& path,
                           Progress& progress, std::uint64_t done_before) {
    // The temporary lists last until this call returns, and having no lines they add no sheet.
    write_report_workbook(rows, WorkLists(), path, progress, done_before);
}

void write_report_workbook(const ReportRows& rows, const WorkLists& work_lists,
                           const std::filesystem::path& path, Progress& progress,
                           std::uint64_t done_before) {
    // Made before PalletView is measured, so that a thread can build these sheets meanwhile.
    WorkListSheets sheets(rows.entries(), work_lists, progress);
    write_report_workbook(rows, sheets, path, progress, done_before);
}

void write_report_workbook(const ReportRows& rows, WorkListSheets& work_lists,
                           const std::filesystem::path& path, Progress& progress,
                           std::uint64_t done_before) {
    // Measuring PalletView and writing each count once per row, then the skipped rows and the
    // work lists' lines once.
    const std::uint64_t total = done_before + 2 * static_cast<std::uint64_t>(rows.size()) +
                                rows.skipped().size() + work_lists.lines();
    const unsigned threads = writer_threads();
    PartProgress measuring(progress, done_before, total);
    const PalletViewSheet pallet_view(rows, measuring, threads);
    std::vector<WorkbookSheet> sheets = {pallet_view.sheet()};
    // Declared outside the if because the sheet points at it until write_workbook returns.
    SkippedRows skipped(rows.skipped());
    if (!rows.skipped().empty()) {
        sheets.push_back(skipped_rows_sheet(rows.skipped(), skipped));
    }
    for (const WorkbookSheet& sheet : work_lists.sheets()) {
        sheets.push_back(sheet);
    }
    // Starts where measuring ends: with 500 units done before, 1000 rows, 20 skipped rows and 30
    // lines, measuring runs from 500 to 1500 and writing from there to 2550.
    PartProgress writing(progress, done_before + rows.size(), total);
    write_workbook(sheets, path, writing, threads);
}

}  // namespace yov
