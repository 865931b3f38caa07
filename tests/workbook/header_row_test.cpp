/*
 * Checks which row of a sheet ends up as the header row when titles stand above the real headers.
 * Rows are written to a workbook file, read back and handed to column detection, which may swap
 * the table it was given for one that starts further down. The table is then flattened into one
 * line of text, so that a single comparison covers header row number, first column, headers and
 * sheet row numbers.
 */
#include "header_row.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "test_files.h"
#include "workbook/column_detection.h"
#include "workbook/error.h"
#include "workbook/text_form.h"
#include "workbook/xlsx_reader.h"

namespace yov {
namespace {

using test::E;
using test::N;
using test::T;
using Rows = std::vector<std::vector<CellValue>>;

// The table as "header row number, first column: headers | row number: cells; ...".
std::string describe(const Table& table) {
    std::string text =
        std::to_string(table.header_row_number) + ", " + std::to_string(table.first_column) + ":";
    for (const std::string& header : table.headers)
        text.append(" ").append(header).append(",");
    for (std::size_t r = 0; r < table.row_count(); ++r) {
        // The sheet's own row number is printed, not the index r, so a blank row left out shows as
        // a gap in the numbers.
        text.append(" | ").append(std::to_string(table.sheet_row_number(r))).append(":");
        // An empty cell becomes '-', so a gap inside a row keeps its place: P1, nothing, A, 2/2
        // reads 'P1 - A 2/2'.
        for (const CellView cell : table.row(r))
            text.append(" ").append(cell.is_empty() ? std::string("-") : text_form(cell));
    }
    return text;
}

struct Detected {
    std::string table;
    std::string lines;
    ColumnMap map;
};

Detected read_and_detect(const Rows& rows, const std::string& file_type) {
    test::TempDir dir;
    const std::string path = dir.file("sheet.xlsx");
    test::write_xlsx(path, rows);
    Table table = read_excel_file(path);
    std::ostringstream out;
    ColumnMap map = detect_columns(table, file_type, out);
    // describe runs after detect_columns, so the text shows the table as detection left it, not as
    // the reader gave it.
    return {describe(table), out.str(), std::move(map)};
}

Rows title_rows(int count) {
    Rows rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({T("Lagerbestand KW " + std::to_string(i + 12))});
    return rows;
}

Rows concat(Rows a, const Rows& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Rows kMainBody = {
    {T("Pallet"), T("Artikelnr"), T("RMA Box")},
    {T("P1"), T("A"), T("1/2")},
};

TEST(HeaderRow, TitleRowsAboveTheHeaderAreSkipped) {
    struct Case {
        const char* name;
        Rows rows;
        const char* file_type;
        std::string table;
        std::vector<std::string> detected;  // required keys found
    };
    // Twenty rows after the first are tried. With 20 titles the header is sheet row 21, the last
    // of them; with 22 titles it is row 23 and out of reach. In the column B case the blank rows 5
    // and 7 drop out while the data keeps numbers 6 and 8, the zero-based first column is 1, and
    // the nameless column is called 'Column C'.
    const std::vector<Case> cases = {
        {"one title row",
         concat(title_rows(1), kMainBody),
         "main",
         "2, 0: Pallet, Artikelnr, RMA Box, | 3: P1 A 1/2",
         {"pallet", "artikelnr", "rma_box"}},
        {"several title rows and blank rows, a header and data that begin in column B",
         {{T("Inventur"), T("Halle 3")},
          {},
          {T("Stand: 2024-03-18")},
          {E(), T(" Pallet No "), E(), T("Artikel"), T("RMA")},
          {},
          {E(), T("P1"), N(5), T("A"), T("1/2")},
          {},
          {E(), T("P1"), E(), T("A"), T("2/2")}},
         "main",
         "4, 1:  Pallet No , Column C, Artikel, RMA, | 6: P1 5 A 1/2 | 8: P1 - A 2/2",
         {"pallet", "artikelnr", "rma_box"}},
        {"a row of short data cells is no header; the real header comes later",
         concat({{T("Bestand")}, {T("A"), T("B"), T("rma")}}, kMainBody),
         "main",
         "3, 0: Pallet, Artikelnr, RMA Box, | 4: P1 A 1/2",
         {"pallet", "artikelnr", "rma_box"}},
        {"the 20th further row is tried",
         concat(title_rows(20), kMainBody),
         "main",
         "21, 0: Pallet, Artikelnr, RMA Box, | 22: P1 A 1/2",
         {"pallet", "artikelnr", "rma_box"}},
        {"stock table under a title",
         {{T("Lager")}, {T("Artikelnr"), T("RMA Box"), T("Locatie")}, {T("A"), T("2/2"), T("L1")}},
         "stock",
         "2, 0: Artikelnr, RMA Box, Locatie, | 3: A 2/2 L1",
         {"artikelnr", "rma_box"}},
        {"a first row that holds the columns stays the header row",
         concat(kMainBody, {{T("Pallet"), T("Artikelnr"), T("RMA Box")}}),
         "main",
         "1, 0: Pallet, Artikelnr, RMA Box, | 2: P1 A 1/2 | 3: Pallet Artikelnr RMA Box",
         {"pallet", "artikelnr", "rma_box"}},
        {"no header within the next 20 rows: the first row stays, detection fails as before",
         concat(title_rows(22), kMainBody),
         "main",
         "",
         {}},
        {"a stock header needs only its required keys",
         concat(title_rows(1), {{T("Artikel"), T("RMA")}, {T("A"), T("1/2")}}),
         "stock",
         "2, 0: Artikel, RMA, | 3: A 1/2",
         {"artikelnr", "rma_box"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Detected d = read_and_detect(c.rows, c.file_type);
        std::vector<std::string> found;
        // Only required keys are collected, in the order required_columns gives, so the expected
        // lists must follow that order and leave out extras such as 'Locatie'.
        for (const std::string_view key : required_columns(c.file_type)) {
            if (d.map.contains(key))
                found.emplace_back(key);
        }
        EXPECT_EQ(found, c.detected);
        // An empty expected table marks the case where no header is found; there only the start of
        // a long text is checked. Three headers appear because kMainBody, far below, is three
        // columns wide.
        if (!c.table.empty())
            EXPECT_EQ(d.table, c.table);
        else
            EXPECT_EQ(d.table.rfind("1, 0: Lagerbestand KW 12, Column B, Column C, | 2: "
                                    "Lagerbestand KW 13 - - | 3:",
                                    0),
                      0u)
                << d.table;
    }
}

TEST(HeaderRow, DiagnosticLinesAreThoseOfTheChosenRow) {
    const Detected title = read_and_detect(concat(title_rows(2), kMainBody), "main");
    test::TempDir dir;
    test::write_xlsx(dir.file("plain.xlsx"), kMainBody);
    std::ostringstream plain;
    detect_column_names(read_excel_file(dir.file("plain.xlsx")), "main", plain);
    EXPECT_EQ(title.lines, plain.str());
    EXPECT_EQ(title.lines.rfind("Available columns in main file:\n  1. 'Pallet'\n", 0), 0u);
}

TEST(HeaderRow, AHeaderWithNoRowBelowLeavesAnEmptySheet) {
    Rows rows = title_rows(1);
    rows.push_back({T("Pallet"), T("Artikelnr"), T("RMA Box")});
    test::TempDir dir;
    test::write_xlsx(dir.file("s.xlsx"), rows, "Inventory");
    // Read outside the try block: the sheet still has a row under its title here, so the failure
    // has to come from detection, once the header row leaves nothing below it.
    Table table = read_excel_file(dir.file("s.xlsx"));
    std::ostringstream out;
    try {
        detect_columns(table, "main", out);
        ADD_FAILURE() << "no failure";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "Error reading Excel file: Worksheet 'Inventory' is empty");
    }
}

TEST(HeaderRow, TableMadeInCodeKeepsCountingItsRows) {
    Table table;
    table.sheet_name = "S";
    table.headers = {"Title", "Column B"};
    // Three rows of two cells under the headers, with no row numbers set, so they count as sheet
    // rows 2, 3 and 4. Row 0 becomes the header at 2, the empty row 3 is dropped and the data
    // stays at 4.
    table.cells = {T("Pallet"), T("RMA"), E(), E(), T("P1"), T("1/2")};
    const Table started = start_table_at_row(table, 0);
    EXPECT_EQ(describe(started), "2, 0: Pallet, RMA, | 4: P1 1/2");
}

}  // namespace
}  // namespace yov
