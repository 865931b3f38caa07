#include "pallet_view_sheet.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "text_form.h"
#include "text_limits.h"

namespace yov {

namespace {

constexpr std::array<const char*, 7> kHeaders = {
    "Pallet", "Artikelnr", "RMABox", "Status", "GetFromStock", "FindOtherParts", "ProblemInfo"};
constexpr std::size_t kMaxColumnWidth = 60;
constexpr std::size_t kRowsPerProgress = 4096;
// The longest text form of a number, a date-time or a boolean cell.
constexpr std::size_t kNumberTextBytes = 32;

std::uint32_t fill_rgb(color_code colour) {
    switch (colour) {
        case color_code::GREEN:
            return 0x90EE90;
        case color_code::YELLOW:
            return 0xFFFF00;
        case color_code::ORANGE:
            return 0xFFA500;
        case color_code::RED:
            return 0xFF6B6B;
        case color_code::WHITE:
            return 0xFFFFFF;
    }
    return 0xFFFFFF;
}

SheetCell text_cell(std::string_view text) {
    return {SheetCell::Kind::text, 0, text};
}

SheetCell pallet_cell(const CellValue& pallet) {
    switch (pallet.kind()) {
        case CellValue::Kind::number:
            return {SheetCell::Kind::number, pallet.as_number(), {}};
        case CellValue::Kind::datetime:
            return {SheetCell::Kind::date_time, pallet.as_datetime_serial(), {}};
        case CellValue::Kind::boolean:
            return {SheetCell::Kind::boolean, pallet.as_boolean() ? 1.0 : 0.0, {}};
        case CellValue::Kind::text:
            return text_cell(pallet.as_text());
        case CellValue::Kind::empty:
            break;
    }
    return {};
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
    explicit PalletViewRows(const report_rows& rows) : rows_(rows) {}

    std::size_t size() const override { return rows_.size(); }

    void row(std::size_t i, std::vector<SheetCell>& cells,
             std::optional<std::uint32_t>& fill) override {
        const part_entry& e = rows_.entry(i);
        fill = fill_rgb(e.ColorCode);
        cells[0] = pallet_cell(e.Pallet);
        cells[1] = text_cell(e.Artikelnr);
        cells[2] = text_cell(e.RMABox);
        cells[3] = text_cell(to_text(e.Status));
        cells[4] = text_cell(rows_.get_from_stock(i));
        cells[5] = text_cell(rows_.find_other_parts(i));
        cells[6] = text_cell(rows_.problem_info(i));
    }

  private:
    const report_rows& rows_;
};

// Each column as wide as its longest text, within bounds that keep the sheet readable, and
// the bytes of all texts. The widths head the sheet, so they are measured before it is written.
void measure(const report_rows& rows, WorkbookSheet& spec, Progress& progress) {
    std::array<std::size_t, kHeaders.size()> widths{};
    for (std::size_t col = 0; col < kHeaders.size(); ++col) {
        widths[col] = std::strlen(kHeaders[col]);
    }
    std::uint64_t bytes = 0;
    const auto widen = [&](std::size_t col, std::size_t width) {
        widths[col] = std::max(widths[col], width);
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i % kRowsPerProgress == 0) {
            report_progress(progress, i, rows.size());
        }
        const part_entry& e = rows.entry(i);
        const std::string_view status = to_text(e.Status);
        const std::string& get_from_stock = rows.get_from_stock(i);
        const std::string& find_other_parts = rows.find_other_parts(i);
        const std::string_view problem_info = rows.problem_info(i);
        widen(0, pallet_width(e.Pallet));
        widen(1, char_count(e.Artikelnr));
        widen(2, char_count(e.RMABox));
        widen(3, status.size());
        widen(4, char_count(get_from_stock));
        widen(5, char_count(find_other_parts));
        widen(6, char_count(problem_info));
        bytes +=
            (e.Pallet.is_text() ? cell_xml_bytes_bound(e.Pallet.as_text()) : kNumberTextBytes) +
            cell_xml_bytes_bound(e.Artikelnr) + cell_xml_bytes_bound(e.RMABox) + status.size() +
            cell_xml_bytes_bound(get_from_stock) + cell_xml_bytes_bound(find_other_parts) +
            cell_xml_bytes_bound(problem_info);
    }
    spec.widths.clear();
    for (const std::size_t width : widths) {
        spec.widths.push_back(static_cast<double>(std::min(width + 2, kMaxColumnWidth)));
    }
    spec.text_xml_bytes_bound = bytes;
}

}  // namespace

PalletViewSheet::PalletViewSheet(const report_rows& rows, Progress& progress)
    : cells_(std::make_unique<PalletViewRows>(rows)) {
    sheet_.name = "PalletView";
    sheet_.headers.assign(kHeaders.begin(), kHeaders.end());
    sheet_.rows = cells_.get();
    measure(rows, sheet_, progress);
}

PalletViewSheet::~PalletViewSheet() = default;

}  // namespace yov
