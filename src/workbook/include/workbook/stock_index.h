#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <unordered_map>

#include "workbook/column_detection.h"
#include "workbook/progress.h"
#include "workbook/table.h"

namespace yov {

// A box of the stock pile: the article text and the box text, kept apart so that no article or
// box text containing "|" can meet another pair's key.
struct StockKey {
    std::string article;
    std::string box;
    friend bool operator==(const StockKey&, const StockKey&) = default;
};

struct StockKeyHash {
    std::size_t operator()(const StockKey& key) const noexcept;
};

struct StockEntry {
    std::string Location;  // the trimmed location text, or "N/A" when the stock row names none
};

using StockData = std::unordered_map<StockKey, StockEntry, StockKeyHash>;

// Indexes the stock table by (article text, box text); a later row replaces an earlier one of
// the same key. Prints "Loaded <n> items from stock pile file" to out. Requires that
// stock_column_map holds "artikelnr" and "rma_box"; throws Error otherwise. Throws Stopped when
// progress asks for a stop.
StockData load_stock_data(const Table& stock_table, const ColumnMap& stock_column_map,
                          std::ostream& out, const Progress& progress = no_progress());

}  // namespace yov
