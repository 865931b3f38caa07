#pragma once

#include <vector>

#include "analysis/part_entries.h"
#include "analysis/skipped_rows.h"
#include "analysis/work_lists.h"
#include "test_files.h"

// A report with every sheet a report can have: PalletView, Skipped rows, Moves and From stock,
// its work lists made by hand.
namespace yov::test {

struct FourSheetReport {
    PartEntries entries;
    std::vector<SkippedRow> skipped;
    WorkLists work_lists;
};

// Two split articles whose boxes go to P1 and to the number pallet 7, one of them from a
// date-time and from the empty pallet; a stock-case article gathered on P3 from a boolean
// pallet and a stock location; a stock box of the empty article, which the inventory lacks,
// without target and with a blank location. Each entry has a pallet id of its own: the entry's
// index.
inline FourSheetReport four_sheet_report() {
    using S = StatusValue;
    PartFields stock_box = make_entry(T("STOCK"), "O-1", "3/3", S::NEEDED_FROM_STOCK);
    stock_box.Location = "B-07";
    PartFields unknown_box = make_entry(T("STOCK"), "", "1/1", S::NEEDED_FROM_STOCK);
    unknown_box.Location = "  ";
    FourSheetReport report;
    report.entries = make_entries({
        make_entry(T("P1"), "Y-1", "1/2", S::COMPLETE_SET_SPLIT_PALLETS),     // 0
        make_entry(T("P2"), "Y-1", "2/2", S::COMPLETE_SET_SPLIT_PALLETS),     // 1
        make_entry(N(7), "Y-2", "1/3", S::COMPLETE_SET_SPLIT_PALLETS),        // 2
        make_entry(D(45000.5), "Y-2", "2/3", S::COMPLETE_SET_SPLIT_PALLETS),  // 3
        make_entry(E(), "Y-2", "3/3", S::COMPLETE_SET_SPLIT_PALLETS),         // 4
        make_entry(T("P3"), "O-1", "1/3", S::COMPLETABLE_WITH_STOCK),         // 5
        make_entry(B(true), "O-1", "2/3", S::COMPLETABLE_WITH_STOCK),         // 6
        stock_box,                                                            // 7
        unknown_box,                                                          // 8
        make_entry(N(3), "G-1", "1/1", S::SINGLE_PART),                       // 9
    });
    report.skipped = {{10, 12, T("P4"), "X-1", T("1-3"), "Not a label current/total"}};
    report.work_lists.moves = {{1, 0}, {3, 2}, {4, 2}, {6, 5}};
    report.work_lists.from_stock = {{7, 5}, {8, WorkLists::kNoTarget}};
    return report;
}

}  // namespace yov::test
