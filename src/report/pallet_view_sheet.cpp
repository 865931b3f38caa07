#include "pallet_view_sheet.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "side_by_side.h"
#include "workbook/text_form.h"
#include "xlsx_writer/workbook_writer.h"

namespace yov {

namespace {

constexpr std::array<const char*, 7> kHeaders = {
    "Pallet", "Artikelnr", "RMABox", "Status", "GetFromStock", "FindOtherParts", "ProblemInfo"};
constexpr std::size_t kMaxColumnWidth = 60;
// Rows measured at a time, between two progress reports.
constexpr std::size_t kRowsPerBlock = 4096;
// The longest text form of a number, a date-time or a boolean cell.
constexpr std::size_t kNumberTextBytes = 32;

std::uint32_t fill_rgb(ColorValue color) {
    switch (color) {
        case ColorValue::GREEN:
            return 0x90EE90;
        case ColorValue::YELLOW:
            return 0xFFFF00;
        case ColorValue::ORANGE:
            return 0xFFA500;
        case ColorValue::RED:
            return 0xFF6B6B;
        case ColorValue::WHITE:
            return 0xFFFFFF;
    }
    return 0xFFFFFF;
}

SheetCell text_cell(std::string_view text) {
    return {SheetCell::Kind::text, 0, text};
}

std::size_t pallet_width(const CellValue& pallet) {
    switch (pallet.kind()) {
        case CellValue::Kind::text:
            return char_count(pallet.as_text());
        case CellValue::Kind::datetime:
            return std::strlen("yyyy-mm-dd hh:mm:ss");
        case CellValue::Kind::empty:
            return 0;
        default:
            return text_form(pallet).size();
    }
}

// The PalletView rows as the sheet writer asks for them.
class PalletViewRows final : public SheetRows {
  public:
    explicit PalletViewRows(const ReportRows& rows) : rows_(rows) {}

    std::size_t size() const override { return rows_.size(); }

    void row(std::size_t i, std::vector<SheetCell>& cells,
             std::optional<std::uint32_t>& fill) const override {
        const part_entry e = rows_.entry(i);
        fill = fill_rgb(e.ColorCode);
        cells[0] = sheet_cell(e.Pallet);
        cells[1] = text_cell(e.Artikelnr);
        cells[2] = text_cell(e.RMABox);
        cells[3] = text_cell(to_text(e.Status));
        cells[4] = text_cell(rows_.get_from_stock(i));
        cells[5] = text_cell(rows_.find_other_parts(i));
        cells[6] = text_cell(rows_.problem_info(i));
    }

  private:
    const ReportRows& rows_;
};

// The widths, text bytes and cell looks of some rows.
struct Measures {
    std::array<std::size_t, kHeaders.size()> widths{};
    std::uint64_t bytes = 0;
    std::vector<CellLook> looks;

    void widen(std::size_t col, std::size_t width) { widths[col] = std::max(widths[col], width); }
    void add(const Measures& other) {
        for (std::size_t col = 0; col < widths.size(); ++col) {
            widen(col, other.widths[col]);
        }
        bytes += other.bytes;
        for (const CellLook& look : other.looks) {
            note_look(looks, look);
        }
    }
};

// Measures rows [begin, end).
Measures measure_rows(const ReportRows& rows, std::size_t begin, std::size_t end) {
    Measures m;
    for (std::size_t i = begin; i < end; ++i) {
        const part_entry e = rows.entry(i);
        const std::string_view status = to_text(e.Status);
        const std::string& get_from_stock = rows.get_from_stock(i);
        const std::string& find_other_parts = rows.find_other_parts(i);
        const std::string_view problem_info = rows.problem_info(i);
        // The pallet cell comes first, then six texts in the row's fill.
        const std::uint32_t fill = fill_rgb(e.ColorCode);
        note_look(m.looks, {fill, e.Pallet.kind() == CellValue::Kind::datetime});
        note_look(m.looks, {fill, false});
        m.widen(0, pallet_width(e.Pallet));
        m.widen(1, char_count(e.Artikelnr));
        m.widen(2, char_count(e.RMABox));
        m.widen(3, status.size());
        m.widen(4, char_count(get_from_stock));
        m.widen(5, char_count(find_other_parts));
        m.widen(6, char_count(problem_info));
        m.bytes +=
            (e.Pallet.is_text() ? cell_xml_bytes_bound(e.Pallet.as_text()) : kNumberTextBytes) +
            cell_xml_bytes_bound(e.Artikelnr) + cell_xml_bytes_bound(e.RMABox) + status.size() +
            cell_xml_bytes_bound(get_from_stock) + cell_xml_bytes_bound(find_other_parts) +
            cell_xml_bytes_bound(problem_info);
    }
    return m;
}

// Each column as wide as its longest text, within bounds that keep the sheet readable, and
// the bytes of all texts. The widths head the sheet, so they are measured before it is
// written.
void measure(const ReportRows& rows, WorkbookSheet& layout, Progress& progress, unsigned threads) {
    // Blocks of rows measured side by side; this thread reports the progress of all, and its
    // stop or any failure ends every block.
    const std::size_t blocks = (rows.size() + kRowsPerBlock - 1) / kRowsPerBlock;
    std::vector<Measures> parts(blocks);
    run_side_by_side(
        blocks, 1, threads,
        [&](std::size_t b) {
            parts[b] = measure_rows(rows, b * kRowsPerBlock,
                                    std::min(rows.size(), (b + 1) * kRowsPerBlock));
        },
        [&](std::size_t done) {
            report_progress(progress, std::min(rows.size(), done * kRowsPerBlock), rows.size());
        },
        [] { return false; });
    Measures whole;
    for (const Measures& part : parts) {
        whole.add(part);
    }
    report_progress(progress, rows.size(), rows.size());
    for (std::size_t col = 0; col < kHeaders.size(); ++col) {
        whole.widen(col, std::strlen(kHeaders[col]));
    }
    layout.widths.clear();
    for (const std::size_t width : whole.widths) {
        layout.widths.push_back(static_cast<double>(std::min(width + 2, kMaxColumnWidth)));
    }
    layout.text_xml_bytes_bound = whole.bytes;
    layout.cell_looks = std::move(whole.looks);
}

}  // namespace

PalletViewSheet::PalletViewSheet(const ReportRows& rows, Progress& progress, unsigned threads)
    : cells_(std::make_unique<PalletViewRows>(rows)) {
    sheet_.name = "PalletView";
    sheet_.headers.assign(kHeaders.begin(), kHeaders.end());
    sheet_.rows = cells_.get();
    measure(rows, sheet_, progress, threads);
}

PalletViewSheet::~PalletViewSheet() = default;

}  // namespace yov
