#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/set_matching.h"
#include "report/pallet_report.h"
#include "workbook/column_detection.h"
#include "workbook/stock_index.h"
#include "workbook/xlsx_reader.h"

// Reports made as a run makes them, from inventory files through the readers, set matching and
// the report writer.
namespace yov::test {

// A German warehouse's CSV export (UTF-8, semicolons, CRLF): articles in sets of `boxes`
// boxes, every box on a pallet of its own named like "Lager-Ü-00-0001", so that each row's
// FindOtherParts lists every other box with its pallet.
inline std::string german_inventory_csv(int articles, int boxes) {
    std::string csv = "Pallet;Artikelnr;RMA Box;Menge\r\n";
    char line[96];
    for (int article = 0; article < articles; ++article) {
        for (int box = 1; box <= boxes; ++box) {
            std::snprintf(line, sizeof line, "Lager-\xC3\x9C-%02d-%04d;ART-%05d;%d/%d;1\r\n",
                          article % 100, box, article, box, boxes);
            csv += line;
        }
    }
    return csv;
}

// The part entries of the inventory (and stock pile, if any), the rows left out and the work
// lists, as a run gives them to the report.
inline PartEntries inventory_entries(const std::string& inventory, const std::string& stock,
                                     std::vector<SkippedRow>& skipped, WorkLists& work_lists) {
    std::ostringstream out;
    Table main_table = read_excel_file(inventory);
    const ColumnMap column_map = detect_columns(main_table, "main", out);
    StockData stock_data;
    if (!stock.empty()) {
        Table stock_table = read_excel_file(stock);
        stock_data = load_stock_data(stock_table, detect_columns(stock_table, "stock", out), out);
    }
    return analyze_parts(main_table, stock_data, column_map, no_progress(), skipped, work_lists);
}

inline PartEntries inventory_entries(const std::string& inventory, const std::string& stock,
                                     std::vector<SkippedRow>& skipped) {
    WorkLists work_lists;
    return inventory_entries(inventory, stock, skipped, work_lists);
}

// The report of the inventory (and stock pile) written into folder, with its Skipped rows and
// work lists; fails the test when none is written.
inline std::string report_of_inventory(const std::string& inventory, const std::string& stock,
                                       const std::filesystem::path& folder) {
    std::vector<SkippedRow> skipped;
    WorkLists work_lists;
    const auto entries = inventory_entries(inventory, stock, skipped, work_lists);
    std::ostringstream out, err;
    const auto report = create_pallet_report(entries, skipped, work_lists, folder.string(), out,
                                             err, no_progress());
    EXPECT_TRUE(report.has_value()) << out.str() << err.str();
    return report.value_or("");
}

}  // namespace yov::test
