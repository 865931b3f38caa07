// The work-list sheets "Moves" and "From stock": their order, their cells, and the report that
// holds them after PalletView and Skipped rows, each only when it has a line.
#include "work_list_sheets.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "inspected_workbook.h"
#include "recorded_progress.h"
#include "reference_workbook.h"
#include "report/pallet_report.h"
#include "test_files.h"
#include "work_list_report.h"
#include "workbook/error.h"

namespace yov {
namespace {

using test::B;
using test::D;
using test::E;
using test::N;
using test::T;
using S = StatusValue;
using Line = WorkLists::Line;

// Stands for "no target" in the int tables below. lines_of turns it into WorkLists::kNoTarget, so
// the tables don't depend on that constant's value.
constexpr int kNone = -1;

// An entry by what the sort reads, and a line by its entry and its target's entry.
struct Shown {
    CellValue pallet;
    std::string article;
    std::string box;
    // Read for from-stock cases alone. The default lets the moves cases leave it out.
    std::string location = {};
};
struct LineOf {
    int entry;
    // An index into the same table of entries, or kNone. It can serve as a pallet id because every
    // entry gets a pallet of its own.
    int target;
};

// Keeps the order of the table, so the position of a Shown is the entry index that LineOf and the
// expected orders use. The status follows the list: split pallets for moves, needed from stock
// otherwise.
PartEntries entries_of(const std::vector<Shown>& shown, WorkList list) {
    std::vector<PartFields> fields;
    for (const Shown& s : shown) {
        fields.push_back(make_entry(
            s.pallet, s.article, s.box,
            list == WorkList::moves ? S::COMPLETE_SET_SPLIT_PALLETS : S::NEEDED_FROM_STOCK));
        if (list == WorkList::from_stock) {
            fields.back().Location = s.location;
        }
    }
    return make_entries(fields);
}

// Entry ids make pallet ids here: make_entries gives every entry a pallet of its own.
std::vector<Line> lines_of(const std::vector<LineOf>& lines) {
    std::vector<Line> out;
    for (const LineOf& l : lines) {
        // kNone is tested before the cast, since casting -1 to an unsigned type would give
        // 4294967295, a plain number that means "no target" only if kNoTarget happens to equal it.
        out.push_back(
            {static_cast<std::uint32_t>(l.entry),
             l.target == kNone ? WorkLists::kNoTarget : static_cast<std::uint32_t>(l.target)});
    }
    return out;
}

// Each case holds the earlier sort keys equal, so that the key it names decides the order. A new
// key needs a case built the same way, or a tie further up would hide it.
TEST(WorkListSheets, LinesSortAsTheirSheetsShowThem) {
    struct Case {
        const char* what;
        WorkList list;
        std::vector<Shown> entries;
        std::vector<LineOf> lines;
        // Holds entry indexes, not positions in lines. The two differ in the case of equal lines,
        // where lines for entries 1, 0, 1 must come back as 1, 0, 1: the sort is stable and a
        // repeated line is kept.
        std::vector<int> order;  // the lines' entries, sorted
    };
    // Some orders worked out: among articles "", "100" and "20" the text comparison puts "100"
    // before "20", while boxes 1/12, 2/12 and 10/12 of article "100" sort by number, which gives
    // 3, 4, 2, 1, 0. An empty cell and an empty text both count as the empty pallet, so entries 1
    // and 6 of the first case tie and keep their order. Among locations, uppercase "B" precedes
    // lowercase "a", and a no-break space counts as blank like "" and two spaces.
    const std::vector<Case> cases = {
        {"moves: from pallets numbers, date-times, booleans, texts, the empty pallet last",
         WorkList::moves,
         {{T("B"), "A", "1/2"},
          {E(), "A", "1/2"},
          {N(10), "A", "1/2"},
          {N(2), "A", "1/2"},
          {D(2), "A", "1/2"},
          {B(true), "A", "1/2"},
          {T(""), "A", "1/2"},
          {B(false), "A", "1/2"},
          {T("A"), "A", "1/2"}},
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}},
         {3, 2, 4, 7, 5, 8, 0, 1, 6}},
        {"moves: equal from pallets by to pallet, the empty pallet and no target last",
         WorkList::moves,
         {{T("P"), "A", "1/2"},
          {T("P"), "A", "1/2"},
          {T("P"), "A", "1/2"},
          {T("P"), "A", "1/2"},
          {E(), "-", "-"},
          {T("Z"), "-", "-"},
          {N(1), "-", "-"}},
         {{0, kNone}, {1, 4}, {2, 5}, {3, 6}},
         {3, 2, 1, 0}},
        {"moves: then article by character code, then the box's current number",
         WorkList::moves,
         {{N(1), "20", "1/12"},
          {N(1), "100", "10/12"},
          {N(1), "100", "2/12"},
          {N(1), "", "1/1"},
          {N(1), "100", "1/12"}},
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}},
         {3, 4, 2, 1, 0}},
        {"moves: equal lines keep their order",
         WorkList::moves,
         {{T("P"), "A", "1/2"}, {T("P"), "A", "1/2"}, {T("Q"), "-", "-"}},
         {{1, 2}, {0, 2}, {1, 2}},
         {1, 0, 1}},
        {"from stock: locations by character code, empty and blank ones last",
         WorkList::from_stock,
         {{T("STOCK"), "A", "1/2", "B"},
          {T("STOCK"), "A", "1/2", ""},
          {T("STOCK"), "A", "1/2", "A"},
          {T("STOCK"), "A", "1/2", "  "},
          {T("STOCK"), "A", "1/2", "\xC2\xA0"},
          {T("STOCK"), "A", "1/2", "a"},
          {T("STOCK"), "A", "1/2", "A1"}},
         {{0, kNone}, {1, kNone}, {2, kNone}, {3, kNone}, {4, kNone}, {5, kNone}, {6, kNone}},
         {2, 6, 0, 5, 1, 3, 4}},
        {"from stock: then article, then current number, whatever the target",
         WorkList::from_stock,
         {{T("STOCK"), "X", "2/3", "L"},
          {T("STOCK"), "W", "3/3", "L"},
          {T("STOCK"), "X", "10/12", "L"},
          {T("STOCK"), "X", "1/3", "L"},
          {E(), "-", "-", "-"}},
         {{0, kNone}, {1, 4}, {2, kNone}, {3, 4}},
         {1, 3, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PartEntries entries = entries_of(c.entries, c.list);
        std::vector<int> order;
        // Compares the entries of the sorted lines and not their targets. The targets matter here
        // through the order they cause.
        for (const Line& line : sorted_lines(entries, lines_of(c.lines), c.list)) {
            order.push_back(static_cast<int>(line.entry));
        }
        EXPECT_EQ(order, c.order);
    }
}

// With a single entry, 0 is the one valid entry index and pallet id, so 1 is the first value out
// of range for both. The two throwing calls put it in one field at a time, and the last call shows
// that kNoTarget passes the range check on targets.
TEST(WorkListSheets, LineNamingNoEntryOrPalletIsRefused) {
    const PartEntries entries = entries_of({{T("P"), "A", "1/2"}}, WorkList::moves);
    EXPECT_THROW(sorted_lines(entries, {{1, 0}}, WorkList::moves), Error);
    EXPECT_THROW(sorted_lines(entries, {{0, 1}}, WorkList::moves), Error);
    EXPECT_EQ(sorted_lines(entries, {{0, WorkLists::kNoTarget}}, WorkList::moves).size(), 1u);
}

TEST(WorkListSheets, ProgressCountsTheLinesAndAStopWhileTheyAreBuiltOrWrittenLeavesNothing) {
    std::vector<PartFields> fields;
    WorkLists lists;
    for (std::uint32_t i = 0; i < 40000; ++i) {
        // The 501 pallet texts repeat over 40000 entries, so about 80 lines share a from pallet
        // and the later sort keys have work to do.
        fields.push_back(make_entry(T("P" + std::to_string(i % 501)), "A" + std::to_string(i),
                                    "1/2", S::COMPLETE_SET_SPLIT_PALLETS));
        // The modulo wraps the last target round to pallet 0. Without it that line would name
        // pallet 40000, which doesn't exist, and the sort would refuse the list.
        lists.moves.push_back({i, (i + 1) % 40000});
    }
    const PartEntries entries = make_entries(fields);
    // One unit per entry for the rows, one per row measured and written, one per line.
    const std::uint64_t total = 3 * entries.size() + lists.moves.size();
    // With 40000 entries and as many lines the total is 160000. The stops are then 160001, which a
    // full run never reaches, 0, and 140000, which is half the lines' count before the end.
    for (const std::uint64_t stop_at :
         {total + 1, std::uint64_t{0}, total - lists.moves.size() / 2}) {
        SCOPED_TRACE(stop_at);
        // A new directory for each stop: the full run leaves its workbook behind, and in a shared
        // directory the check for no files would fail in the rounds after it.
        test::TempDir dir;
        std::ostringstream out, err;
        test::RecordedProgress progress(stop_at);
        if (stop_at > total) {
            EXPECT_TRUE(
                create_pallet_report(entries, {}, lists, dir.path().string(), out, err, progress));
            EXPECT_EQ(progress.done(), total);
            EXPECT_EQ(progress.total(), total);
        } else {
            EXPECT_THROW(
                create_pallet_report(entries, {}, lists, dir.path().string(), out, err, progress),
                Stopped);
            // The summary must not be printed for a report that was stopped, and no file may stay
            // behind, finished or partial.
            EXPECT_EQ(out.str(), "");
            EXPECT_TRUE(test::files_in(dir.path()).empty());
        }
    }
}

#ifndef _WIN32  // openpyxl reads the file
// Row by row, the cells as openpyxl sees them: (type, JSON value).
using Cells = std::vector<std::pair<std::string, std::string>>;

// Made for sheets of exactly four columns: the filter range ends at D and E1 must be missing,
// whatever the number of headers. Each row needs a cell, and widths a number, for every header, as
// both are indexed without a check.
void expect_sheet(const std::string& path, const std::string& name,
                  const std::vector<std::string>& headers, const std::vector<Cells>& rows,
                  const std::vector<double>& widths) {
    SCOPED_TRACE(name);
    const test::InspectedWorkbook book = test::inspect_xlsx(path, name);
    // A failed ASSERT leaves this helper but not the test that called it, so the caller goes on to
    // its next sheet.
    ASSERT_TRUE(book.ok);
    EXPECT_EQ(book.freeze, "A2");
    // The header row adds one: four rows of cells give "A1:D5".
    EXPECT_EQ(book.autofilter, "A1:D" + std::to_string(rows.size() + 1));
    EXPECT_EQ(book.max_row, static_cast<int>(rows.size() + 1));
    EXPECT_EQ(book.at("E1").type, "missing");
    for (std::size_t col = 0; col < headers.size(); ++col) {
        const std::string column(1, static_cast<char>('A' + col));
        const auto& cell = book.at(column + "1");
        // Values arrive as JSON, hence the quotes around the header. A header with a quote or
        // backslash in it would need escaping here.
        EXPECT_EQ(cell.value, "\"" + headers[col] + "\"");
        EXPECT_TRUE(cell.bold);
        EXPECT_EQ(cell.pattern, "-");
        EXPECT_NEAR(book.widths.at(column), widths[col], 1.0) << column;
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t col = 0; col < headers.size(); ++col) {
            // Data starts below the header, so r = 0 and col = 3 give "D2". One letter per column
            // is enough up to Z.
            const std::string ref =
                std::string(1, static_cast<char>('A' + col)) + std::to_string(r + 2);
            const auto& cell = book.at(ref);
            EXPECT_EQ(cell.type, rows[r][col].first) << ref;
            EXPECT_EQ(cell.value, rows[r][col].second) << ref;
            EXPECT_EQ(cell.pattern, "-") << ref;
            EXPECT_FALSE(cell.bold) << ref;
        }
    }
}

// Checks the report from the console text through to the cells. The moves are handed over with
// from pallets P2, a date-time, the empty one and true, and must come out as date-time, true, P2,
// empty.
TEST(WorkListSheets, ReportListsTheMovesAndTheStockBoxesOnUnfilledSheetsAfterSkippedRows) {
    const test::FourSheetReport report = test::four_sheet_report();
    test::TempDir dir;
    std::ostringstream out, err;
    const auto path = create_pallet_report(report.entries, report.skipped, report.work_lists,
                                           dir.path().string(), out, err, no_progress());
    ASSERT_TRUE(path.has_value()) << out.str() << err.str();
    // Of the ten entries the two boxes needed from stock are not counted as items, which leaves 8,
    // the sum of the colours 1 + 5 + 2.
    EXPECT_EQ(out.str(),
              "✅ Created PalletView with 8 items\n"
              "   Color summary: {'WHITE': 1, 'YELLOW': 5, 'ORANGE': 2}\n"
              "   Rows not in the report: 1 (sheet Skipped rows)\n"
              "   Boxes to move: 4 (sheet Moves)\n"
              "   Boxes from stock: 2 (sheet From stock)\n");
    const test::InspectedWorkbook book = test::inspect_xlsx(*path);
    ASSERT_TRUE(book.ok);
    EXPECT_EQ(book.sheets,
              (std::vector<std::string>{"PalletView", "Skipped rows", "Moves", "From stock"}));
    EXPECT_EQ(book.active, "PalletView");

    // From pallets in report order, the empty one last as its text; the kinds kept.
    expect_sheet(
        *path, "Moves", {"From pallet", "Artikelnr", "RMABox", "To pallet"},
        {{{"d", "\"2023-03-15T12:00:00\""}, {"s", "\"Y-2\""}, {"s", "\"2/3\""}, {"n", "7"}},
         {{"b", "true"}, {"s", "\"O-1\""}, {"s", "\"2/3\""}, {"s", "\"P3\""}},
         {{"s", "\"P2\""}, {"s", "\"Y-1\""}, {"s", "\"2/2\""}, {"s", "\"P1\""}},
         {{"s", "\"(no pallet)\""}, {"s", "\"Y-2\""}, {"s", "\"3/3\""}, {"n", "7"}}},
        {21, 11, 8, 11});
    // expect_sheet compares type and value but not the number format, so the date-time is checked
    // here. It is in A2 because it sorts first.
    EXPECT_EQ(test::inspect_xlsx(*path, "Moves").at("A2").format, "yyyy-mm-dd hh:mm:ss");
    // The blank location, the empty article and the missing target are empty cells.
    expect_sheet(*path, "From stock", {"Location", "Artikelnr", "RMABox", "To pallet"},
                 {{{"s", "\"B-07\""}, {"s", "\"O-1\""}, {"s", "\"3/3\""}, {"s", "\"P3\""}},
                  {{"empty", "null"}, {"empty", "null"}, {"s", "\"1/1\""}, {"empty", "null"}}},
                 {10, 11, 8, 11});
}

// Takes a report made without the work-list argument as the baseline, then adds lists and checks
// that nothing else in the report changes.
TEST(WorkListSheets, EachSheetOnlyWhenItHasALineAndPalletViewUnchanged) {
    const test::FourSheetReport report = test::four_sheet_report();
    WorkLists moves_only;
    moves_only.moves = report.work_lists.moves;
    WorkLists stock_only;
    stock_only.from_stock = report.work_lists.from_stock;
    struct Case {
        const char* what;
        const WorkLists* lists;
        std::vector<std::string> sheets;
        std::string console;  // the lines after the skipped rows' one
    };
    const std::vector<Case> cases = {
        {"no line", nullptr, {"PalletView", "Skipped rows"}, ""},
        {"moves only",
         &moves_only,
         {"PalletView", "Skipped rows", "Moves"},
         "   Boxes to move: 4 (sheet Moves)\n"},
        {"stock boxes only",
         &stock_only,
         {"PalletView", "Skipped rows", "From stock"},
         "   Boxes from stock: 2 (sheet From stock)\n"},
        {"both",
         &report.work_lists,
         {"PalletView", "Skipped rows", "Moves", "From stock"},
         "   Boxes to move: 4 (sheet Moves)\n   Boxes from stock: 2 (sheet From stock)\n"},
    };
    test::TempDir dir;
    std::ostringstream plain_out, err;
    const auto plain = create_pallet_report(report.entries, report.skipped, dir.path().string(),
                                            plain_out, err, no_progress());
    ASSERT_TRUE(plain.has_value());
    // Read into memory before the loop writes more reports to the same directory.
    auto before = test::package_parts(*plain);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ostringstream out;
        // The case without lists passes an empty WorkLists, so it goes through the same overload
        // as the others and must still match the baseline.
        const auto path =
            create_pallet_report(report.entries, report.skipped, c.lists ? *c.lists : WorkLists(),
                                 dir.path().string(), out, err, no_progress());
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(test::inspect_xlsx(*path).sheets, c.sheets);
        EXPECT_EQ(out.str(), plain_out.str() + c.console);
        auto after = test::package_parts(*path);
        // The first two sheets must stay the same to the byte, even when further sheets follow
        // them.
        EXPECT_EQ(after["xl/worksheets/sheet1.xml"], before["xl/worksheets/sheet1.xml"]);
        EXPECT_EQ(after["xl/worksheets/sheet2.xml"], before["xl/worksheets/sheet2.xml"]);
        // Without added sheets the whole package can be compared, apart from the core properties,
        // the part where a package keeps data such as its creation time. Erasing that part from
        // before does not disturb the later cases, which read just the two sheet parts.
        if (c.lists == nullptr) {
            after.erase("docProps/core.xml");
            before.erase("docProps/core.xml");
            EXPECT_EQ(after, before);
        }
    }
}
#endif

}  // namespace
}  // namespace yov
