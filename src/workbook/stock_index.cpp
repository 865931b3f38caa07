/*
 * Turns the stock table into a hash map from article and box text to location. The columns are
 * looked up once before the loop, so a missing required column fails before any row is read. Rows
 * are then taken in sheet order, which is what lets a later row win over an earlier one.
 */
#include "workbook/stock_index.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string_view>

#include "workbook/error.h"
#include "workbook/text_form.h"

namespace yov {

std::size_t StockKeyHash::operator()(const StockKey& key) const noexcept {
    const std::size_t a = std::hash<std::string_view>{}(key.article);
    const std::size_t b = std::hash<std::string_view>{}(key.box);
    // The shifts and the constant make the mix depend on order; a plain XOR would give 0 whenever
    // article and box are equal.
    return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
}

StockData load_stock_data(const Table& stock_table, const ColumnMap& stock_column_map,
                          std::ostream& out, const Progress& progress) {
    const std::size_t article_column = column_of(stock_table, stock_column_map, "artikelnr");
    const std::size_t box_column = column_of(stock_table, stock_column_map, "rma_box");
    std::optional<std::size_t> location_column;
    if (stock_column_map.contains("locatie")) {
        location_column = column_of(stock_table, stock_column_map, "locatie");
    }

    StockData index;
    index.reserve(stock_table.row_count());
    // Counts rows taken, not distinct keys: two rows with the same key add 2 here but leave one
    // entry in index.
    std::size_t taken = 0;
    // A stock pile as large as an inventory takes a tenth of a second or more.
    constexpr std::size_t kRowsPerStopCheck = 16384;
    for (std::size_t r = 0; r < stock_table.row_count(); ++r) {
        // Row 0 checks too, so an earlier stop request is noticed even in a short table.
        if (r % kRowsPerStopCheck == 0)
            check_stop(progress);
        const CellView article = stock_table.at(r, article_column);
        const CellView box = stock_table.at(r, box_column);
        if (article.is_empty() || box.is_empty())
            continue;
        StockEntry entry{"N/A"};
        if (location_column) {
            const CellView location = stock_table.at(r, *location_column);
            if (!location.is_empty())
                entry.Location = trimmed_text(location);
        }
        index.insert_or_assign(StockKey{normalize_artikelnr(article), trimmed_text(box)},
                               std::move(entry));
        ++taken;
    }
    out << "Loaded " << taken << " items from stock pile file\n";
    return index;
}

}  // namespace yov
