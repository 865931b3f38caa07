/*
 * Runs create_pallet_report on small entry lists in a fresh temporary folder and checks what a
 * caller can see: the returned path, the text on the two streams and the files left in the folder.
 * Where a workbook is written, it is read back with inspect_xlsx and compared with literal tables,
 * cell by cell, so that sort order, fills, cell types, column widths and the Skipped rows sheet
 * are pinned down together. The tests that read a workbook are left out on Windows. Building the
 * file name from a given time is checked apart from the rest, without touching a folder.
 */
#include "report/pallet_report.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "inspected_workbook.h"
#include "report_rows.h"
#include "report_writer.h"
#include "test_files.h"

namespace yov {
namespace {

namespace fs = std::filesystem;
using test::B;
using test::D;
using test::E;
using test::files_in;
using test::N;
using test::T;
using S = StatusValue;

// The location is set after make_entry, which takes just pallet, article, box and status. Such an
// entry gets no row of its own; its box and location show up in GetFromStock of a
// COMPLETABLE_WITH_STOCK row with the same article.
PartFields stock(std::string article, std::string box, std::string location) {
    PartFields e = make_entry(T("STOCK"), std::move(article), std::move(box), S::NEEDED_FROM_STOCK);
    e.Location = std::move(location);
    return e;
}

// One row of every color and every pallet kind.
[[maybe_unused]] PartEntries mixed_entries() {
    // Built apart from the list because Notes has to be set by hand; the text comes back in
    // ProblemInfo of this row. The entries below are out of report order on purpose, so the sheet
    // test also covers the sort. Nine entries give eight rows, as the stock box is left out.
    PartFields missing = make_entry(T("P2"), "R-1", "1/2", S::INCOMPLETE_SET);
    missing.Notes = "Incomplete set - Missing: 2/2. Not found in stock.";
    return make_entries({
        make_entry(T("P2"), "Y-1", "2/2", S::COMPLETE_SET_SPLIT_PALLETS),
        make_entry(N(7), "G-1", "1/2", S::COMPLETE_SET),
        make_entry(N(7), "G-1", "2/2", S::COMPLETE_SET),
        make_entry(T("P1"), "Y-1", "1/2", S::COMPLETE_SET_SPLIT_PALLETS),
        missing,
        make_entry(E(), "W-1", "1/1", S::SINGLE_PART),
        make_entry(D(45000.5), "O-1", "1/2", S::COMPLETABLE_WITH_STOCK),
        stock("O-1", "2/2", "A-01"),
        make_entry(B(true), "W-2", "1", S::SINGLE_PART),
    });
}

// The cases cover zero padding (5 March, 14:07:09 becomes 20250305_140709), the last second of a
// year and midnight on 1 January.
TEST(ReportFileName, StampOfTheLocalTime) {
    struct Case {
        int year, month, day, hour, minute, second;
        const char* name;
    };
    for (const Case& c : {Case{2025, 3, 5, 14, 7, 9, "YOV_20250305_140709_PalletView.xlsx"},
                          Case{1999, 12, 31, 23, 59, 59, "YOV_19991231_235959_PalletView.xlsx"},
                          Case{2024, 1, 1, 0, 0, 0, "YOV_20240101_000000_PalletView.xlsx"}}) {
        std::tm t{};
        // std::tm counts years from 1900 and months from 0, so 2025 is stored as 125 and March as
        // 2. The fields not set here stay zero from the braces above.
        t.tm_year = c.year - 1900;
        t.tm_mon = c.month - 1;
        t.tm_mday = c.day;
        t.tm_hour = c.hour;
        t.tm_min = c.minute;
        t.tm_sec = c.second;
        EXPECT_EQ(report_file_name(t), c.name);
    }
}

// No entries at all is a quiet outcome: no path, but no message on either stream. This differs
// from the next test, where entries exist but none of them can become a row.
TEST(PalletReport, EmptyListWritesAndPrintsNothing) {
    test::TempDir dir;
    std::ostringstream out, err;
    EXPECT_EQ(create_pallet_report({}, dir.path().string(), out, err), std::nullopt);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "");
    EXPECT_TRUE(files_in(dir.path()).empty());
}

// Both entries are stock boxes, so no row is left to write. The caller gets no path, one line with
// the reason on out and the name of the failing function on err.
TEST(PalletReport, OnlyStockBoxesIsAFailureWithoutFile) {
    test::TempDir dir;
    std::ostringstream out, err;
    EXPECT_EQ(create_pallet_report(make_entries({stock("A", "1/2", "L1"), stock("A", "2/2", "L2")}),
                                   dir.path().string(), out, err),
              std::nullopt);
    const std::string printed = out.str();
    // rfind with start position 0 can match at the very beginning alone, which makes it a
    // starts-with test.
    EXPECT_EQ(printed.rfind("Could not create Pallet Report: ", 0), 0u) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
    EXPECT_NE(err.str().find("create_pallet_report"), std::string::npos) << err.str();
    EXPECT_TRUE(files_in(dir.path()).empty());
}

#ifndef _WIN32  // openpyxl reads the file
// Follows the nine mixed entries through to the finished sheet: first the streams and the folder,
// then the sheet's frame, the header row, and each cell of the eight data rows.
TEST(PalletReport, WritesTheSortedColoredSheet) {
    test::TempDir dir;
    std::ostringstream out, err;
    const auto path = create_pallet_report(mixed_entries(), dir.path().string(), out, err);
    // A fatal check, because the path is dereferenced below; on failure the two streams tell why.
    ASSERT_TRUE(path.has_value()) << out.str() << err.str();
    // The counts add up to the rows written, 2 + 1 + 2 + 2 + 1 = 8, without the stock box.
    EXPECT_EQ(out.str(),
              "✅ Created PalletView with 8 items\n"
              "   Color summary: {'GREEN': 2, 'ORANGE': 1, 'WHITE': 2, 'YELLOW': 2, 'RED': 1}\n");
    EXPECT_EQ(err.str(), "");
    const fs::path written(*path);
    EXPECT_EQ(written.parent_path(), dir.path());
    // The stamp comes from the clock at run time, so just its shape can be checked. The folder
    // must then hold this one file, which also shows that no temporary file stays behind.
    EXPECT_TRUE(std::regex_match(written.filename().string(),
                                 std::regex(R"(YOV_\d{8}_\d{6}_PalletView\.xlsx)")));
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{written.filename().string()});

    const test::InspectedWorkbook book = test::inspect_xlsx(*path);
    ASSERT_TRUE(book.ok);
    EXPECT_EQ(book.sheets, std::vector<std::string>{"PalletView"});
    EXPECT_EQ(book.freeze, "A2");
    // Seven columns, and one header row plus eight data rows, make A1:G9. H1 must be missing
    // altogether, so nothing is written to the right of the table.
    EXPECT_EQ(book.autofilter, "A1:G9");
    EXPECT_EQ(book.max_row, 9);
    EXPECT_EQ(book.at("H1").type, "missing");

    const char* headers[] = {"Pallet",       "Artikelnr",      "RMABox",     "Status",
                             "GetFromStock", "FindOtherParts", "ProblemInfo"};
    for (int col = 0; col < 7; ++col) {
        const auto& cell = book.at(std::string(1, char('A' + col)) + "1");
        // Values come back as JSON, so a text carries its quotes: the header Pallet is compared as
        // "Pallet" with them, while a number such as 7 has none.
        EXPECT_EQ(cell.value, std::string("\"") + headers[col] + "\"");
        EXPECT_TRUE(cell.bold);
        EXPECT_EQ(cell.pattern, "-");
    }

    // Row by row: color, then the cells A-G as (type, JSON value).
    struct Row {
        const char* rgb;
        std::vector<std::pair<std::string, std::string>> cells;
    };
    const std::string note = "\"Incomplete set - Missing: 2/2. Not found in stock.\"";
    // Pallets run by kind: the number 7, the date, TRUE, the texts P1 and P2, then the empty
    // pallet. Within P2 the article R-1 comes before Y-1. The date 45000.5 is noon of 2023-03-15,
    // and the O-1 row takes "2/2: A-01" from the stock entry.
    const std::vector<Row> rows = {
        {"FF90EE90",
         {{"n", "7"},
          {"s", "\"G-1\""},
          {"s", "\"1/2\""},
          {"s", "\"COMPLETE_SET\""},
          {"empty", "null"},
          {"empty", "null"},
          {"empty", "null"}}},
        {"FF90EE90",
         {{"n", "7"},
          {"s", "\"G-1\""},
          {"s", "\"2/2\""},
          {"s", "\"COMPLETE_SET\""},
          {"empty", "null"},
          {"empty", "null"},
          {"empty", "null"}}},
        {"FFFFA500",
         {{"d", "\"2023-03-15T12:00:00\""},
          {"s", "\"O-1\""},
          {"s", "\"1/2\""},
          {"s", "\"COMPLETABLE_WITH_STOCK\""},
          {"s", "\"2/2: A-01\""},
          {"empty", "null"},
          {"empty", "null"}}},
        {"FFFFFFFF",
         {{"b", "true"},
          {"s", "\"W-2\""},
          {"s", "\"1\""},
          {"s", "\"SINGLE_PART\""},
          {"empty", "null"},
          {"empty", "null"},
          {"empty", "null"}}},
        {"FFFFFF00",
         {{"s", "\"P1\""},
          {"s", "\"Y-1\""},
          {"s", "\"1/2\""},
          {"s", "\"COMPLETE_SET_SPLIT_PALLETS\""},
          {"empty", "null"},
          {"s", "\"2/2: P2\""},
          {"empty", "null"}}},
        {"FFFF6B6B",
         {{"s", "\"P2\""},
          {"s", "\"R-1\""},
          {"s", "\"1/2\""},
          {"s", "\"INCOMPLETE_SET\""},
          {"empty", "null"},
          {"empty", "null"},
          {"s", note}}},
        {"FFFFFF00",
         {{"s", "\"P2\""},
          {"s", "\"Y-1\""},
          {"s", "\"2/2\""},
          {"s", "\"COMPLETE_SET_SPLIT_PALLETS\""},
          {"empty", "null"},
          {"s", "\"1/2: P1\""},
          {"empty", "null"}}},
        {"FFFFFFFF",
         {{"empty", "null"},
          {"s", "\"W-1\""},
          {"s", "\"1/1\""},
          {"s", "\"SINGLE_PART\""},
          {"empty", "null"},
          {"empty", "null"},
          {"empty", "null"}}},
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (int col = 0; col < 7; ++col) {
            std::string ref(1, static_cast<char>('A' + col));
            // Row 1 is the header, so rows[0] is found in sheet row 2 and the last one, rows[7],
            // in row 9.
            ref.append(std::to_string(r + 2));
            const auto& cell = book.at(ref);
            EXPECT_EQ(cell.type, rows[r].cells[col].first) << ref;
            EXPECT_EQ(cell.value, rows[r].cells[col].second) << ref;
            // Blank cells are checked as well: the color has to run across the whole row, not just
            // the cells with a value.
            EXPECT_EQ(cell.pattern, "solid") << ref;
            EXPECT_EQ(cell.fg, rows[r].rgb) << ref;
            EXPECT_EQ(cell.bg, rows[r].rgb) << ref;
            EXPECT_FALSE(cell.bold) << ref;
        }
    }
    // A4 is the pallet of rows[2], the date. Without a date format the cell would show a bare
    // serial number.
    EXPECT_EQ(book.at("A4").format, "yyyy-mm-dd hh:mm:ss");
    // Widths follow the longest text, header included, within bounds.
    EXPECT_GT(book.widths.at("D"), book.widths.at("A"));
    EXPECT_LE(book.widths.at("G"), 60.0);
    EXPECT_GE(book.widths.at("G"), 40.0);
}
#endif

#ifndef _WIN32  // openpyxl reads the file
// Feeds in texts that a cell or XML cannot hold as they are and expects a readable file with each
// text cut or cleaned, rather than a failed report.
TEST(PalletReport, LongAndMalformedTextsGiveAValidFile) {
    test::TempDir dir;
    std::ostringstream out, err;
    // U+1F600 takes four bytes in UTF-8 and two units in UTF-16, so 20000 of them are 40000 units,
    // more than the 32767 a cell can hold. A cut in the middle of one would leave a broken
    // character.
    const std::string emoji = "\xF0\x9F\x98\x80";
    std::string emojis;
    for (int i = 0; i < 20000; ++i) {
        emojis += emoji;
    }
    // Sorted by bytes, the pallets come out as "\x02", "P", "Q…" and the lowercase p's, in rows 2
    // to 5. The length 5 for "bad" is needed because the NUL inside would otherwise end the string
    // early.
    const PartEntries entries = make_entries({
        make_entry(T(std::string(40000, 'p')), "A", "1/1", S::SINGLE_PART),
        make_entry(T("P"), emojis, "1/1", S::SINGLE_PART),
        make_entry(T("Q\x01\xFF"), std::string("bad\0\x0B", 5), "1/1", S::SINGLE_PART),
        make_entry(T("\x02"), "B", "1/1", S::SINGLE_PART),  // nothing left: a blank cell
    });
    const auto path = create_pallet_report(entries, dir.path().string(), out, err);
    ASSERT_TRUE(path.has_value()) << out.str() << err.str();
    const test::InspectedWorkbook book = test::inspect_xlsx(*path);
    ASSERT_TRUE(book.ok);
    EXPECT_EQ(book.at("A2").type, "empty");  // "\x02" sorts first among the texts
    // The pallet is blank on the sheet but still sorted by its raw text, as a truly empty pallet
    // would have come last. Its cell is filled like the others.
    EXPECT_EQ(book.at("A2").pattern, "solid");
    EXPECT_EQ(book.at("A3").value, "\"P\"");
    // 32766 letters and the ellipsis make exactly 32767 characters, the most a cell can hold.
    const std::string long_value = "\"" + std::string(32766, 'p') + "…\"";
    EXPECT_EQ(book.at("A5").value, long_value);
    // Counted in bytes: two quotes, 16382 whole emojis of four bytes and three bytes for the
    // ellipsis, 65533 in all.
    EXPECT_EQ(book.at("B3").value.size(), 2 + 16382 * emoji.size() + std::string("…").size());
    // The control character is dropped, while the byte FF, which is not valid UTF-8, becomes the
    // replacement character U+FFFD.
    EXPECT_EQ(book.at("A4").value, "\"Q\xEF\xBF\xBD\"");
    EXPECT_EQ(book.at("B4").value, "\"bad\"");
}
#endif

// Marked maybe_unused because its one caller is left out on Windows. The sheet row given here is
// what the Row column shows.
[[maybe_unused]] SkippedRow left_out(std::uint32_t sheet_row, CellValue pallet, std::string article,
                                     CellValue box, std::string reason) {
    return {0, sheet_row, std::move(pallet), std::move(article), std::move(box), std::move(reason)};
}

#ifndef _WIN32  // openpyxl reads the file
// Passes skipped rows along with the entries and checks that they land on a second sheet, without
// fills, while PalletView keeps just the two entries.
TEST(PalletReport, LeftOutRowsGetTheirOwnUnfilledSheetAfterPalletView) {
    test::TempDir dir;
    std::ostringstream out, err;
    const PartEntries entries = make_entries({
        make_entry(T("P1"), "A", "1/1", S::SINGLE_PART),
        make_entry(E(), "B", "1/1", S::SINGLE_PART),
    });
    const std::string long_reason = "Total below the article's largest total (3)";
    // Pallet and box between them cover text, number, date, boolean and empty. Row 20 stands after
    // row 1048576, the last one a sheet can have, so the expected table also shows that the given
    // order is kept and not sorted.
    const std::vector<SkippedRow> skipped = {
        left_out(3, T("P1"), "A", E(), "No RMA box"),
        left_out(7, N(7), "", N(0.5), "RMA box is a number, not a label"),
        left_out(9, E(), "C", D(45000.5), "RMA box is a date, not a label"),
        left_out(12, B(true), "C", B(false), "RMA box is TRUE or FALSE, not a label"),
        left_out(1048576, D(45000.25), "C", T(" 1 / 3"), "Written differently from 1/3"),
        left_out(20, T("P2"), "C", T("1/2"), long_reason),
    };
    const auto path =
        create_pallet_report(entries, skipped, dir.path().string(), out, err, no_progress());
    ASSERT_TRUE(path.has_value()) << out.str() << err.str();
    EXPECT_EQ(out.str(),
              "✅ Created PalletView with 2 items\n"
              "   Color summary: {'WHITE': 2}\n"
              "   Rows not in the report: 6 (sheet Skipped rows)\n");

    const test::InspectedWorkbook pallets = test::inspect_xlsx(*path);
    ASSERT_TRUE(pallets.ok);
    EXPECT_EQ(pallets.sheets, (std::vector<std::string>{"PalletView", "Skipped rows"}));
    // A workbook opens on its active sheet, so the added sheet must not take that place from
    // PalletView.
    EXPECT_EQ(pallets.active, "PalletView");
    EXPECT_EQ(pallets.max_row, 3);
    EXPECT_EQ(pallets.at("A3").type, "empty");  // the empty pallet, last and filled
    EXPECT_EQ(pallets.at("A3").pattern, "solid");

    const test::InspectedWorkbook book = test::inspect_xlsx(*path, "Skipped rows");
    ASSERT_TRUE(book.ok);
    EXPECT_EQ(book.freeze, "A2");
    EXPECT_EQ(book.autofilter, "A1:E7");
    EXPECT_EQ(book.max_row, 7);
    EXPECT_EQ(book.at("F1").type, "missing");
    const char* headers[] = {"Row", "Pallet", "Artikelnr", "RMABox", "Reason"};
    for (int col = 0; col < 5; ++col) {
        const auto& cell = book.at(std::string(1, char('A' + col)) + "1");
        EXPECT_EQ(cell.value, std::string("\"") + headers[col] + "\"");
        EXPECT_TRUE(cell.bold);
        EXPECT_EQ(cell.pattern, "-");
    }
    // Row by row, the cells A-E as (type, JSON value).
    using Cells = std::vector<std::pair<std::string, std::string>>;
    // Types survive the trip: 0.5 stays a number and FALSE a boolean. The empty article of row 7
    // becomes a blank cell, and " 1 / 3" keeps its leading space, which is the very thing its
    // reason is about.
    const std::vector<Cells> rows = {
        {{"n", "3"}, {"s", "\"P1\""}, {"s", "\"A\""}, {"empty", "null"}, {"s", "\"No RMA box\""}},
        {{"n", "7"},
         {"n", "7"},
         {"empty", "null"},
         {"n", "0.5"},
         {"s", "\"RMA box is a number, not a label\""}},
        {{"n", "9"},
         {"empty", "null"},
         {"s", "\"C\""},
         {"d", "\"2023-03-15T12:00:00\""},
         {"s", "\"RMA box is a date, not a label\""}},
        {{"n", "12"},
         {"b", "true"},
         {"s", "\"C\""},
         {"b", "false"},
         {"s", "\"RMA box is TRUE or FALSE, not a label\""}},
        {{"n", "1048576"},
         {"d", "\"2023-03-15T06:00:00\""},
         {"s", "\"C\""},
         {"s", "\" 1 / 3\""},
         {"s", "\"Written differently from 1/3\""}},
        {{"n", "20"},
         {"s", "\"P2\""},
         {"s", "\"C\""},
         {"s", "\"1/2\""},
         {"s", "\"" + long_reason + "\""}},
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (int col = 0; col < 5; ++col) {
            std::string ref(1, static_cast<char>('A' + col));
            ref.append(std::to_string(r + 2));
            const auto& cell = book.at(ref);
            EXPECT_EQ(cell.type, rows[r][col].first) << ref;
            EXPECT_EQ(cell.value, rows[r][col].second) << ref;
            EXPECT_EQ(cell.pattern, "-") << ref;
            EXPECT_FALSE(cell.bold) << ref;
        }
    }
    // D4 is the date box of the third skipped row and B6 the date pallet of the fifth; both sit
    // one row lower for the header.
    EXPECT_EQ(book.at("D4").format, "yyyy-mm-dd hh:mm:ss");
    EXPECT_EQ(book.at("B6").format, "yyyy-mm-dd hh:mm:ss");
    // Widths as in PalletView: the longest shown text, header included, plus 2.
    const std::map<std::string, double> widths = {
        {"A", 9}, {"B", 21}, {"C", 11}, {"D", 21}, {"E", long_reason.size() + 2.0}};
    for (const auto& [column, width] : widths) {
        EXPECT_NEAR(book.widths.at(column), width, 1.0) << column;
    }
}
#endif

}  // namespace
}  // namespace yov
