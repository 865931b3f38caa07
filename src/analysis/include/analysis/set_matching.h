#pragma once

#include <vector>

#include "analysis/part_entries.h"
#include "analysis/skipped_rows.h"
#include "analysis/work_lists.h"
#include "workbook/column_detection.h"
#include "workbook/progress.h"
#include "workbook/stock_index.h"
#include "workbook/table.h"

namespace yov {

// Groups the inventory rows by article, matches their boxes into sets and gives the part
// entries in production order (articles in text order), with the texts and values they show.
// Rows without a valid box are left out. Requires "pallet", "artikelnr" and "rma_box" in
// column_map, naming columns of the table; throws Error otherwise. No table content makes it fail.
PartEntries analyze_parts(const Table& main_table, const StockData& stock_data,
                          const ColumnMap& column_map);
// The same, reporting the articles matched to progress; throws Stopped when a stop is
// requested.
PartEntries analyze_parts(const Table& main_table, const StockData& stock_data,
                          const ColumnMap& column_map, Progress& progress);
// The same, also giving the rows that no entry reports, in sheet order, each with its reason.
PartEntries analyze_parts(const Table& main_table, const StockData& stock_data,
                          const ColumnMap& column_map, Progress& progress,
                          std::vector<SkippedRow>& skipped_rows);
// The same, also giving the work lists: the boxes to carry to the pallets where their sets are
// gathered and the boxes to fetch from the stock pile.
PartEntries analyze_parts(const Table& main_table, const StockData& stock_data,
                          const ColumnMap& column_map, Progress& progress,
                          std::vector<SkippedRow>& skipped_rows, WorkLists& work_lists);

}  // namespace yov
