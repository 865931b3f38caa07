#include "work_list_sheets.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <tuple>
#include <utility>

#include "analysis/rma_box.h"
#include "pallet_order.h"
#include "workbook/error.h"
#include "workbook/text_form.h"

namespace yov {

namespace {

using Line = WorkLists::Line;

constexpr std::string_view kNoPallet = "(no pallet)";
constexpr std::size_t kMaxColumnWidth = 60;
constexpr std::size_t kColumnMargin = 2;
constexpr std::string_view kDateTimeShown = "yyyy-mm-dd hh:mm:ss";
// The longest text form of a number, a date-time or a boolean cell.
constexpr std::uint64_t kNumberTextBytes = 32;
// Past every pallet's rank: a line without a target.
constexpr std::uint32_t kLastRank = 0xffffffffu;

SheetCell text_cell(std::string_view text) {
    return {SheetCell::Kind::text, 0, text};
}

SheetCell pallet_cell(const CellValue& pallet) {
    return is_empty_pallet(pallet) ? text_cell(kNoPallet) : sheet_cell(pallet);
}

bool is_blank(std::string_view text) {
    return trim(text).empty();
}

std::string_view location_of(const PartEntries& entries, std::uint32_t entry) {
    return entries[entry].Location.value_or(std::string_view());
}

void check_lines(const PartEntries& entries, const std::vector<Line>& lines) {
    for (const Line& line : lines) {
        if (line.entry >= entries.size() ||
            (line.target != WorkLists::kNoTarget && line.target >= entries.pallet_count())) {
            throw Error("a work list line names no entry or pallet of the analysis");
        }
    }
}

// Ranks in report order of the pallets the lines name, equal pallets sharing one; the other
// pallets' ranks are left at kLastRank.
std::vector<std::uint32_t> pallet_ranks(const PartEntries& entries,
                                        const std::vector<Line>& lines) {
    std::vector<std::uint32_t> ranks(entries.pallet_count(), kLastRank);
    std::vector<std::uint32_t> named;
    const auto name = [&](std::uint32_t pallet) {
        if (ranks[pallet] == kLastRank) {
            ranks[pallet] = 0;
            named.push_back(pallet);
        }
    };
    for (const Line& line : lines) {
        name(entries.ids(line.entry).pallet);
        if (line.target != WorkLists::kNoTarget) {
            name(line.target);
        }
    }
    const auto before = [&](std::uint32_t a, std::uint32_t b) {
        return compare_pallets(entries.pallet(a), entries.pallet(b)) < 0;
    };
    std::sort(named.begin(), named.end(), before);
    std::uint32_t rank = 0;
    for (std::size_t k = 0; k < named.size(); ++k) {
        if (k > 0 && before(named[k - 1], named[k])) {
            ++rank;
        }
        ranks[named[k]] = rank;
    }
    return ranks;
}

// Ranks of the lines' locations in text order, blank ones last, equal texts sharing one; by
// line.
std::vector<std::uint32_t> location_ranks(const PartEntries& entries,
                                          const std::vector<Line>& lines) {
    std::vector<std::uint32_t> order(lines.size());
    std::iota(order.begin(), order.end(), 0u);
    const auto key = [&](std::uint32_t k) {
        const std::string_view location = location_of(entries, lines[k].entry);
        return std::pair(is_blank(location), is_blank(location) ? std::string_view() : location);
    };
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
    std::vector<std::uint32_t> ranks(lines.size());
    std::uint32_t rank = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k > 0 && key(order[k - 1]) < key(order[k])) {
            ++rank;
        }
        ranks[order[k]] = rank;
    }
    return ranks;
}

struct LineKey {
    std::uint32_t first;
    std::uint32_t second;
    std::uint32_t article;
    std::int64_t sort_number;
    std::uint32_t position;

    friend bool operator<(const LineKey& a, const LineKey& b) {
        return std::tie(a.first, a.second, a.article, a.sort_number, a.position) <
               std::tie(b.first, b.second, b.article, b.sort_number, b.position);
    }
};

std::size_t shown_width(const SheetCell& cell) {
    switch (cell.kind) {
        case SheetCell::Kind::empty:
            return 0;
        case SheetCell::Kind::text:
            return char_count(cell.text);
        case SheetCell::Kind::date_time:
            return kDateTimeShown.size();
        case SheetCell::Kind::boolean:
            return cell.number != 0 ? 4 : 5;
        case SheetCell::Kind::number:
            break;
    }
    return format_number(cell.number).size();
}

// The lines' rows as the sheet writer asks for them: unfilled.
class LineRows final : public SheetRows {
  public:
    LineRows(const PartEntries& entries, const std::vector<Line>& lines, WorkList list)
        : entries_(entries), lines_(lines), list_(list) {}

    std::size_t size() const override { return lines_.size(); }

    void row(std::size_t i, std::vector<SheetCell>& cells,
             std::optional<std::uint32_t>&) const override {
        const std::array<SheetCell, 4> line = work_line_cells(entries_, lines_[i], list_);
        std::copy(line.begin(), line.end(), cells.begin());
    }

  private:
    const PartEntries& entries_;
    const std::vector<Line>& lines_;
    WorkList list_;
};

}  // namespace

std::vector<Line> sorted_lines(const PartEntries& entries, const std::vector<Line>& lines,
                               WorkList list) {
    check_lines(entries, lines);
    // By pallet id for the moves, by line for the stock boxes.
    const std::vector<std::uint32_t> ranks =
        list == WorkList::moves ? pallet_ranks(entries, lines) : location_ranks(entries, lines);
    std::vector<LineKey> keys;
    keys.reserve(lines.size());
    for (std::uint32_t k = 0; k < lines.size(); ++k) {
        const PartEntries::Ids& ids = entries.ids(lines[k].entry);
        LineKey key{0, 0, ids.article, extract_rma_number(entries.box(ids.box)), k};
        if (list == WorkList::moves) {
            key.first = ranks[ids.pallet];
            key.second =
                lines[k].target == WorkLists::kNoTarget ? kLastRank : ranks[lines[k].target];
        } else {
            key.first = ranks[k];
        }
        keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<Line> sorted;
    sorted.reserve(keys.size());
    for (const LineKey& key : keys) {
        sorted.push_back(lines[key.position]);
    }
    return sorted;
}

std::array<SheetCell, 4> work_line_cells(const PartEntries& entries, const Line& line,
                                         WorkList list) {
    const part_entry e = entries[line.entry];
    std::array<SheetCell, 4> cells;
    if (list == WorkList::moves) {
        cells[0] = pallet_cell(e.Pallet);
    } else if (const std::string_view location = e.Location.value_or(""); !is_blank(location)) {
        cells[0] = text_cell(location);
    }
    cells[1] = text_cell(e.Artikelnr);
    cells[2] = text_cell(e.RMABox);
    if (line.target != WorkLists::kNoTarget) {
        cells[3] = pallet_cell(entries.pallet(line.target));
    }
    return cells;
}

WorkListSheet::WorkListSheet(const PartEntries& entries, const std::vector<Line>& lines,
                             WorkList list)
    : lines_(sorted_lines(entries, lines, list)),
      cells_(std::make_unique<LineRows>(entries, lines_, list)) {
    const auto& headers = list == WorkList::moves ? kMovesHeaders : kFromStockHeaders;
    sheet_.name = list == WorkList::moves ? kMovesSheetName : kFromStockSheetName;
    sheet_.headers.assign(headers.begin(), headers.end());
    sheet_.rows = cells_.get();
    std::array<std::size_t, 4> widths{};
    for (std::size_t col = 0; col < widths.size(); ++col) {
        widths[col] = headers[col].size();
    }
    for (const Line& line : lines_) {
        const std::array<SheetCell, 4> cells = work_line_cells(entries, line, list);
        for (std::size_t col = 0; col < cells.size(); ++col) {
            widths[col] = std::max(widths[col], shown_width(cells[col]));
            sheet_.text_xml_bytes_bound += cells[col].kind == SheetCell::Kind::text
                                               ? cell_xml_bytes_bound(cells[col].text)
                                               : kNumberTextBytes;
        }
    }
    for (const std::size_t width : widths) {
        sheet_.widths.push_back(
            static_cast<double>(std::min(width + kColumnMargin, kMaxColumnWidth)));
    }
}

WorkListSheet::~WorkListSheet() = default;

}  // namespace yov
