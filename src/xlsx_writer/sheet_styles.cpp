/*
 * Fixes the numbers of a sheet's cell styles before its rows are written, either from ready cell
 * looks or by scanning the rows. A scan cuts the rows into consecutive slices, and each slice
 * collects its looks into its own list, so the threads share no list. The calling thread then goes
 * through the lists in slice order and alone touches the StyleTable, which keeps the numbering
 * independent of thread timing.
 */
#include "sheet_styles.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <thread>

namespace yov {

namespace {

// Fewer rows than this are scanned for their styles on one thread.
constexpr std::size_t kLeastScanRows = 8192;

// The styles that rows [begin, end) use, in the order of their first use.
CellStyle style_of(const CellLook& look) {
    CellStyle style;
    style.filled = look.fill.has_value();
    style.fill_rgb = look.fill.value_or(0);
    style.date_time = look.date_time;
    return style;
}

std::vector<CellLook> first_uses(const SheetRows& rows, std::size_t columns, std::size_t begin,
                                 std::size_t end) {
    std::vector<CellLook> seen;
    std::vector<SheetCell> cells(columns);
    for (std::size_t i = begin; i < end; ++i) {
        std::optional<std::uint32_t> fill;
        // The cells are reused from row to row, so they are cleared lest a cell that row() leaves
        // unset keep the previous row's kind.
        std::fill(cells.begin(), cells.end(), SheetCell{});
        rows.row(i, cells, fill);
        for (const SheetCell& cell : cells) {
            note_look(seen, {fill, cell.kind == SheetCell::Kind::date_time});
        }
    }
    return seen;
}

}  // namespace

SheetStyles::SheetStyles(const SheetRows& rows, std::size_t columns, StyleTable& styles,
                         unsigned threads) {
    const std::size_t n = rows.size();
    const std::size_t most = threads <= 1 ? 1 : 4 * std::size_t{threads};
    // With 4 threads, 20000 rows give 20000 / 8192 = 2 slices, split at row 10000; no rows still
    // give one, empty slice.
    const std::size_t slices = std::clamp<std::size_t>(n / kLeastScanRows, 1, most);
    std::vector<std::vector<CellLook>> seen(slices);
    std::vector<std::exception_ptr> failures(slices);
    const auto scan = [&](std::size_t s) {
        try {
            seen[s] = first_uses(rows, columns, n * s / slices, n * (s + 1) / slices);
        } catch (...) {
            // An exception leaving a thread's function would end the process, so it is kept for
            // the caller's thread.
            failures[s] = std::current_exception();
        }
    };
    if (slices == 1) {
        scan(0);
    } else {
        // Leaving this block joins the threads, so seen and failures are complete before they are
        // read below.
        std::vector<std::jthread> scanners;
        for (std::size_t s = 0; s < slices; ++s) {
            scanners.emplace_back(scan, s);
        }
    }
    for (std::size_t s = 0; s < slices; ++s) {
        if (failures[s]) {
            std::rethrow_exception(failures[s]);
        }
        for (const CellLook& look : seen[s]) {
            number(style_of(look), styles);
        }
    }
}

SheetStyles::SheetStyles(const std::vector<CellLook>& looks, StyleTable& styles) {
    for (const CellLook& look : looks) {
        number(style_of(look), styles);
    }
}

SheetStyles::SheetStyles(const WorkbookSheet& sheet, StyleTable& styles, unsigned threads)
    : SheetStyles(sheet.cell_looks
                      ? SheetStyles(*sheet.cell_looks, styles)
                      : SheetStyles(*sheet.rows, sheet.headers.size(), styles, threads)) {}

void SheetStyles::number(const CellStyle& style, StyleTable& styles) {
    // Slices can report the same style again; its first number stays.
    if (find(style) < 0) {
        numbers_.emplace_back(style, styles.index_of(style));
    }
}

int SheetStyles::find(const CellStyle& style) const {
    for (const auto& [known, number] : numbers_) {
        if (known == style) {
            return number;
        }
    }
    return -1;
}

}  // namespace yov
