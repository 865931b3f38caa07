// The report's sheets give the writer their cells' looks from measuring the rows, in place of
// its own reading of every row: the looks must be the ones, in the order, that such a reading
// finds, or the styles would be numbered otherwise than libxlsxwriter numbers them.
#include <gtest/gtest.h>

#include <vector>

#include "pallet_view_sheet.h"
#include "report_rows.h"
#include "test_files.h"
#include "work_list_report.h"
#include "work_list_sheets.h"

namespace yov {
namespace {

using test::D;
using test::N;
using test::T;
using S = StatusValue;

std::vector<CellLook> read_looks(const WorkbookSheet& sheet) {
    std::vector<CellLook> looks;
    std::vector<SheetCell> cells(sheet.headers.size());
    for (std::size_t i = 0; i < sheet.rows->size(); ++i) {
        std::optional<std::uint32_t> fill;
        std::fill(cells.begin(), cells.end(), SheetCell{});
        sheet.rows->row(i, cells, fill);
        for (const SheetCell& cell : cells) {
            note_look(looks, {fill, cell.kind == SheetCell::Kind::date_time});
        }
    }
    return looks;
}

TEST(CellLooks, AreTheLooksAReadingOfEveryRowFindsInItsOrder) {
    // Past several of the blocks measured side by side, with a date-time pallet and new fills
    // only in later ones.
    std::vector<PartFields> fields;
    for (int i = 0; i < 12000; ++i) {
        fields.push_back(make_entry(N(i), "A-" + std::to_string(i), "1/1", S::SINGLE_PART));
    }
    fields.push_back(make_entry(D(45000.25), "Z-1", "1/2", S::INCOMPLETE_SET));
    fields.push_back(make_entry(T("Z"), "Z-2", "1/2", S::COMPLETE_SET_SPLIT_PALLETS));
    fields.push_back(make_entry(T("Z"), "Z-2", "2/2", S::COMPLETE_SET_SPLIT_PALLETS));
    const PartEntries many = make_entries(fields);
    const test::FourSheetReport four = test::four_sheet_report();
    for (const PartEntries* entries : {&many, &four.entries}) {
        const ReportRows rows(*entries);
        const PalletViewSheet pallet_view(rows, no_progress(), 4);
        ASSERT_TRUE(pallet_view.sheet().cell_looks.has_value());
        EXPECT_EQ(*pallet_view.sheet().cell_looks, read_looks(pallet_view.sheet()));
    }
    WorkListSheets lists(four.entries, four.work_lists, no_progress());
    ASSERT_EQ(lists.sheets().size(), 2u);
    for (const WorkbookSheet& sheet : lists.sheets()) {
        SCOPED_TRACE(sheet.name);
        ASSERT_TRUE(sheet.cell_looks.has_value());
        EXPECT_EQ(*sheet.cell_looks, read_looks(sheet));
    }
    // The Moves sheet's first cell is the date-time pallet.
    EXPECT_TRUE(lists.sheets()[0].cell_looks->front().date_time);
}

}  // namespace
}  // namespace yov
