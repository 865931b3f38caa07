/*
 * Writes small xlsx packages into a temporary directory, reads each back with read_excel_file and
 * compares the sheet name, headers and rows of the table. Packages come either from rows of cell
 * values or from zip entries with hand-written XML, which can hold forms such as missing
 * references, repeated rows and odd part names. Rows are compared as strings, a kind letter before
 * the value and a lone dash for an empty cell, so a number and a date-time of the same value
 * differ. The first row that is not blank gives the headers, and the expected rows begin after it.
 */
#include "workbook/xlsx_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader_packages.h"
#include "test_files.h"
#include "workbook/error.h"

namespace yov {
namespace {

using test::B;
using test::D;
using test::E;
using test::Entries;
using test::N;
using test::shown_rows;
using test::single_sheet;
using test::T;
using test::worksheet_xml;
using Rows = std::vector<std::vector<std::string>>;
using Headers = std::vector<std::string>;

// Every test runs on a fresh fixture and so in a directory of its own. Within a test, read_written
// and read_zip each reuse one file name, so a loop over cases writes its next package over the
// last.
class ReaderTest : public ::testing::Test {
  protected:
    Table read_written(const std::vector<std::vector<CellValue>>& rows,
                       const std::string& sheet_name = "Sheet1") {
        const std::string path = dir_.file("book.xlsx");
        test::write_xlsx(path, rows, sheet_name);
        return read_excel_file(path);
    }
    Table read_zip(const Entries& entries) {
        const std::string path = dir_.file("raw.xlsx");
        test::write_zip(path, entries);
        return read_excel_file(path);
    }
    // Gives the message of the Error that the read throws. Any other exception passes through and
    // fails the test, and a read that succeeds gives a text that matches no expected message, so
    // the mismatch explains itself.
    std::string failure_of_zip(const Entries& entries) {
        try {
            read_zip(entries);
        } catch (const Error& error) {
            return error.what();
        }
        return "(read without failure)";
    }

    test::TempDir dir_;
};

// The kind belongs to the cell and not to its column: the first column holds a text and then a
// number. The date-times are serial day counts, so 45292.5 is noon on 1 January 2024 and 0.75 is
// 18:00 with no day.
TEST_F(ReaderTest, ReadsTheValuesOfEveryKindAsWritten) {
    const Table table = read_written({{T("Pallet"), T("Artikel"), T("Qty"), T("Ok"), T("When")},
                                      {T("P1"), T("A-17"), N(3), B(true), D(45292.5)},
                                      {N(2), E(), N(-0.25), B(false), D(0.75)}},
                                     "Inventory");
    EXPECT_EQ(table.sheet_name, "Inventory");
    EXPECT_EQ(table.headers, (Headers{"Pallet", "Artikel", "Qty", "Ok", "When"}));
    EXPECT_EQ(shown_rows(table), (Rows{{"t:P1", "t:A-17", "n:3", "b:1", "d:45292.5"},
                                       {"n:2", "-", "n:-0.25", "b:0", "d:0.75"}}));
}

// Both sheets have the same header, so only the sheet name and the data cell can tell which one
// was read.
TEST_F(ReaderTest, ReadsOnlyTheFirstSheet) {
    const std::string path = dir_.file("two.xlsx");
    test::write_xlsx(path,
                     {{"First", {{T("h")}, {T("first")}}}, {"Second", {{T("h")}, {T("second")}}}});
    const Table table = read_excel_file(path);
    EXPECT_EQ(table.sheet_name, "First");
    EXPECT_EQ(shown_rows(table), (Rows{{"t:first"}}));
}

// One sheet as written, blank rows and cells included, with the headers and data rows that the
// read must give.
struct ShapeCase {
    const char* what;
    std::vector<std::vector<CellValue>> rows;
    Headers headers;
    Rows data;
};

// The table spans the columns used by the header row and the data together, and a column without a
// header is named by its letter in the sheet, not by its place in the table. With a header only in
// B and data in B and D, the table starts at B and its second column is "Column C", although that
// column holds nothing.
TEST_F(ReaderTest, HeaderRowColumnsAndBlankRows) {
    // In the repeated headers, the second "x" in C finds "x (2)" already taken by B and becomes "x
    // (3)", and the one in D becomes "x (4)". Made-up names follow the same rule: F has data but
    // no header, "Column F" is already the text of E, so F becomes "Column F (2)".
    const ShapeCase cases[] = {
        {"blank rows and columns before the table are not part of it",
         {{}, {}, {E(), E(), T("a"), T("b")}, {E(), E(), N(1), N(2)}},
         {"a", "b"},
         {{"n:1", "n:2"}}},
        {"empty header cells are named by their sheet column",
         {{E(), T("a"), E(), T("c")}, {N(1), N(2), N(3), N(4)}},
         {"Column A", "a", "Column C", "c"},
         {{"n:1", "n:2", "n:3", "n:4"}}},
        {"a data cell right of the header row widens the table",
         {{E(), T("a")}, {E(), N(1), E(), N(9)}},
         {"a", "Column C", "Column D"},
         {{"n:1", "-", "n:9"}}},
        {"a data cell left of the header row widens the table",
         {{E(), T("a")}, {N(5)}},
         {"Column A", "a"},
         {{"n:5", "-"}}},
        {"repeated headers get the first free suffix",
         {{T("x"), T("x (2)"), T("x"), T("x"), T("Column F")}, {N(1), E(), E(), E(), E(), N(6)}},
         {"x", "x (2)", "x (3)", "x (4)", "Column F", "Column F (2)"},
         {{"n:1", "-", "-", "-", "-", "n:6"}}},
        {"headers keep their spaces and numbers their text form",
         {{T(" Pallet No "), N(2024), N(1.5), B(true)}, {N(1)}},
         {" Pallet No ", "2024", "1.5", "TRUE"},
         {{"n:1", "-", "-", "-"}}},
        {"blank rows between data rows are not delivered",
         {{T("a")}, {N(1)}, {}, {E()}, {N(2)}},
         {"a"},
         {{"n:1"}, {"n:2"}}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Table table = read_written(c.rows);
        EXPECT_EQ(table.headers, c.headers);
        EXPECT_EQ(shown_rows(table), c.data);
    }
}

// Shared string 0 is the empty text. As a header it counts as no name, so A1 gives "Column A"; as
// data it stays a text, distinct from a cell that is not there. Row 3 holds nothing but an empty
// text and is still delivered, unlike a blank row.
TEST_F(ReaderTest, EmptyTextIsAValueAndAnEmptyHeaderName) {
    const Table table = read_zip(
        single_sheet(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>)"
                     R"(<row r="2"><c r="B2" t="s"><v>0</v></c></row>)"
                     R"(<row r="3"><c r="A3" t="inlineStr"><is><t></t></is></c></row>)",
                     test::shared_strings_xml("<si><t></t></si><si><t>b</t></si>")));
    EXPECT_EQ(table.headers, (Headers{"Column A", "b"}));
    EXPECT_EQ(shown_rows(table), (Rows{{"-", "t:"}, {"t:", "-"}}));
}

TEST_F(ReaderTest, SheetsWithoutDataRowsAreEmpty) {
    // A header row alone makes no table: without a data row the read fails with the same message
    // as for a blank sheet.
    EXPECT_EQ(failure_of_zip(test::package_entries(
                  {{"Inventory", worksheet_xml(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>)"
                                               R"(Pallet</t></is></c></row>)")}})),
              "Error reading Excel file: Worksheet 'Inventory' is empty");
    // The only cell of the first sheet has a style but no value, which counts as blank. The read
    // fails there and does not go on to the second sheet, although that one has a header and a
    // data row.
    EXPECT_EQ(failure_of_zip(test::package_entries(
                  {{"Blank", worksheet_xml(R"(<row r="1"><c r="A1" s="0"/></row>)")},
                   {"Data", worksheet_xml(R"(<row><c t="b"><v>1</v></c></row><row><c t="b">)"
                                          R"(<v>0</v></c></row>)")}})),
              "Error reading Excel file: Worksheet 'Blank' is empty");
}

// A cell without a reference stands one column right of the cell before it, and a row without a
// number one below the row before it. After E1 comes F1, after B5 comes C5, and the row after row
// 5 is row 6. Rows 3 and 4 never appear and are not delivered as blanks.
TEST_F(ReaderTest, CellsAndRowsWithoutReferencesCountOn) {
    const Table table = read_zip(single_sheet(
        R"(<row><c><v>1</v></c><c><v>2</v></c><c r="E1"><v>5</v></c><c><v>6</v></c></row>)"
        R"(<row><c><v>7</v></c></row>)"
        R"(<row r="5"><c r="B5"><v>8</v></c><c><v>9</v></c></row>)"
        R"(<row><c><v>10</v></c></row>)"));
    EXPECT_EQ(table.headers, (Headers{"1", "2", "Column C", "Column D", "5", "6"}));
    EXPECT_EQ(shown_rows(table), (Rows{{"n:7", "-", "-", "-", "-", "-"},
                                       {"-", "n:8", "n:9", "-", "-", "-"},
                                       {"n:10", "-", "-", "-", "-", "-"}}));
}

// Position decides, not the order in the XML: row 1 gives the headers although row 3 comes first.
// The two parts of row 3 join into one data row, and where both give B3 the later value, 33,
// replaces 32.
TEST_F(ReaderTest, RowsAndCellsOutOfOrderAreMergedByPosition) {
    const Table table =
        read_zip(single_sheet(R"(<row r="3"><c r="B3"><v>32</v></c></row>)"
                              R"(<row r="1"><c r="B1"><v>12</v></c><c r="A1"><v>11</v></c></row>)"
                              R"(<row r="3"><c r="A3"><v>31</v></c><c r="B3"><v>33</v></c></row>)"
                              R"(<row r="2"><c r="A2"><v>21</v></c></row>)"));
    EXPECT_EQ(table.headers, (Headers{"11", "12"}));
    EXPECT_EQ(shown_rows(table), (Rows{{"n:21", "-"}, {"n:31", "n:33"}}));
}

TEST_F(ReaderTest, CellTypes) {
    // The header row has only column A; the cells in B further down widen the table to two
    // columns. Row 6 has a formula without a stored result and an empty value, so it is blank and
    // missing from the expected rows.
    const Table table = read_zip(single_sheet(
        R"(<row r="1"><c r="A1" t="inlineStr"><is><t>h</t></is></c></row>)"
        R"(<row r="2"><c r="A2" t="e"><v>#N/A</v></c></row>)"
        R"(<row r="3"><c r="A3" t="b"><v>1</v></c></row>)"
        R"(<row r="4"><c r="A4" t="str"><f>A1&amp;"x"</f><v>hx_x000D_</v></c></row>)"
        R"(<row r="5"><c r="A5"><f>1/3</f><v>0.33333333333333331</v></c></row>)"
        R"(<row r="6"><c r="A6"><f>NOW()</f></c><c r="B6"><v></v></c></row>)"
        R"(<row r="7"><c r="A7" t="d"><v>2024-01-01T12:00:00</v></c></row>)"
        R"(<row r="8"><c r="A8" t="d"><v>not a date</v></c></row>)"
        R"(<row r="9"><c r="A9"><v>1e400</v></c><c r="B9"><v>nan</v></c></row>)"
        R"(<row r="10"><c r="A10"><v>0012</v></c><c r="B10"><v>-1.5E-3</v></c></row>)"
        R"(<row r="11"><c r="A11" t="inlineStr"><is><r><t>ri</t></r><r><t xml:space="preserve">)"
        R"( ch </t></r><rPh><t>phonetic</t></rPh></is></c></row>)"
        R"(<row r="12"><c r="A12" t="inlineStr"/><c r="B12" t="inlineStr"><is/></c></row>)"));
    // What cannot be read as its type is kept as text: a date that does not parse, 1e400, which is
    // beyond the range of a double, and nan. An ISO date becomes its serial number, and _x000D_
    // becomes a carriage return. Rich text runs are joined without the phonetic text. In row 12 an
    // inline string cell without an is element is empty, while an empty is element gives an empty
    // text.
    EXPECT_EQ(shown_rows(table), (Rows{{"t:#N/A", "-"},
                                       {"b:1", "-"},
                                       {"t:hx\r", "-"},
                                       {"n:0.33333333333333331", "-"},
                                       {"d:45292.5", "-"},
                                       {"t:not a date", "-"},
                                       {"t:1e400", "t:nan"},
                                       {"n:12", "n:-0.0015"},
                                       {"t:ri ch ", "-"},
                                       {"-", "t:"}}));
}

TEST_F(ReaderTest, SharedStrings) {
    // Cells name shared strings by index, so the item without any content must still count as
    // string 1; if it were skipped, C1 and D1 would name the wrong items.
    const Table table = read_zip(single_sheet(
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>)"
        R"(<c r="C1" t="s"><v>2</v></c><c r="D1" t="s"><v>3</v></c></row>)"
        R"(<row r="2"><c r="A2" t="s"><v>1</v></c></row>)",
        test::shared_strings_xml(
            R"(<si><r><rPr><b/></rPr><t>Rich</t></r><r><t xml:space="preserve"> text</t></r>)"
            R"(<rPh sb="0" eb="1"><t>ignored</t></rPh></si>)"
            R"(<si/>)"
            R"(<si><t>a_x000D__x000A_b_x005F_x0041_</t></si>)"
            R"(<si><t>_xD83D__xDE00_</t></si>)")));
    // Escapes are decoded once: _x005F_ stands for an underscore, so _x005F_x0041_ becomes _x0041_
    // and is not decoded again to "A". The escapes D83D and DE00 are the two halves of a surrogate
    // pair and must join into one character, four bytes in UTF-8.
    EXPECT_EQ(table.headers,
              (Headers{"Rich text", "Column B", "a\r\nb_x0041_", "\xF0\x9F\x98\x80"}));
    EXPECT_EQ(shown_rows(table), (Rows{{"t:", "-", "-", "-"}}));
}

// A workbook of many shared strings is stopped while they are read, before the sheet is.
TEST_F(ReaderTest, AStopWhileTheSharedStringsAreReadEndsTheRead) {
    // Lets the read go on at the first question and asks it to stop from the second on. The
    // counter is mutable because stop_requested is const.
    struct StopAtSecondLook final : Progress {
        void advance(std::uint64_t, std::uint64_t) override { ++advances; }
        bool stop_requested() const override { return ++looks >= 2; }
        mutable int looks = 0;
        int advances = 0;
    };
    // The list has to be long enough for the reader to ask a second time while still in it; the
    // sheet itself has a single cell.
    std::string items;
    for (int i = 0; i < 20000; ++i)
        items += "<si><t>text " + std::to_string(i) + "</t></si>";
    test::TempDir dir;
    const std::string path = dir.file("strings.xlsx");
    test::write_zip(path, single_sheet(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)",
                                       test::shared_strings_xml(items)));
    StopAtSecondLook stop;
    EXPECT_THROW(read_excel_file(path, stop), Stopped);
    // Exactly two looks mean that the reader did not ask again once told to stop, and no advance
    // means that it had reported no progress by then.
    EXPECT_EQ(stop.looks, 2);
    EXPECT_EQ(stop.advances, 0);
}

TEST_F(ReaderTest, NumberFormatsDecideDateTimes) {
    // Style i has the i-th format id. A code given for an id below 164 replaces the built-in
    // format of that id; an empty code does not, nor do the codes of conditional formats.
    std::string styles = test::styles_xml({0, 14, 22, 46, 164, 165, 166, 167, 168, 169, 35, 59},
                                          {{164, "dd/mm/yyyy"},
                                           {165, "[h]:mm"},
                                           {166, "0.00"},
                                           {167, "&quot;d&quot;0"},
                                           {168, "[$-409]h:mm AM/PM;@"},
                                           {169, "#,##0_M_M_M"},
                                           {35, "_ * #,##0.00_ ;_ * \\-#,##0.00_ "},
                                           {59, "m/d"},
                                           {22, ""}});
    // These conditional formats reuse the ids 14 and 164 with number codes. If they were taken for
    // the cell formats, styles 1 and 4 would turn from date-times into numbers.
    styles.insert(styles.find("</styleSheet>"),
                  R"(<dxfs><dxf><numFmt numFmtId="14" formatCode="0.00%"/></dxf>)"
                  R"(<dxf><numFmt numFmtId="164" formatCode="0.00"/></dxf></dxfs>)");
    // The cells carry no references and so fill A to L in the order of the styles, all with the
    // same value; only the format can make their kinds differ.
    std::string row2 = R"(<row r="2">)";
    for (int s = 0; s < 12; ++s) {
        row2 += "<c s=\"" + std::to_string(s) + "\"><v>45000.25</v></c>";
    }
    // Style 99 is past the end of the twelve styles and leaves a plain number. Style 1 is a date
    // format, but a negative serial is no date and stays a number too.
    row2 += R"(<c s="99"><v>1</v></c><c s="1"><v>-1</v></c></row>)";
    const Table table = read_zip(
        single_sheet(R"(<row r="1"><c r="L1" t="b"><v>0</v></c></row>)" + row2, "", styles));
    // Elapsed times, id 46 and [h]:mm, stay numbers. Letters count only as live format codes: the
    // d in quotes and the M after each underscore, which only sets a width, make no date, while
    // h:mm after the locale tag does. Id 22 keeps its built-in date format because its code is
    // empty, and id 59 becomes a date through the code m/d.
    EXPECT_EQ(shown_rows(table),
              (Rows{{"n:45000.25", "d:45000.25", "d:45000.25", "n:45000.25", "d:45000.25",
                     "n:45000.25", "n:45000.25", "n:45000.25", "d:45000.25", "n:45000.25",
                     "n:45000.25", "d:45000.25", "n:1", "n:-1"}}));
}

TEST_F(ReaderTest, Date1904WorkbooksShiftDateCellsOnly) {
    const std::string data = R"(<row r="1"><c r="A1" t="b"><v>1</v></c></row>)"
                             R"(<row r="2"><c r="A2" s="1"><v>1.5</v></c><c r="B2"><v>7</v></c>)"
                             R"(<c r="C2" t="d"><v>1904-01-01</v></c><c r="D2" s="1"><v>0.25</v>)"
                             R"(</c><c r="E2" s="1"><v>-1</v></c></row>)";
    const std::string styles = test::styles_xml({0, 14});
    // A time of day (serial below 1) is the same time in either system; no date comes before
    // the first day of a system.
    for (const char* flag : {"date1904=\"1\"", "date1904=\"true\""}) {
        SCOPED_TRACE(flag);
        // The 1904 system starts 1462 days later, so the date cell 1.5 becomes 1463.5. The plain 7
        // has no date format and stays. The ISO date in C2 names its day itself and is 1462
        // without any shift.
        EXPECT_EQ(shown_rows(read_zip(single_sheet(data, "", styles, flag))),
                  (Rows{{"d:1463.5", "n:7", "d:1462", "d:0.25", "n:-1"}}));
    }
    // With the flag off only A2 differs, 1.5 instead of 1463.5; the ISO date gives 1462 as before.
    EXPECT_EQ(shown_rows(read_zip(single_sheet(data, "", styles, "date1904=\"0\""))),
              (Rows{{"d:1.5", "n:7", "d:1462", "d:0.25", "n:-1"}}));
}

TEST_F(ReaderTest, MergedRangesKeepTheirValueInTheTopLeftCell) {
    // Values that writers leave in the other cells of a range are not shown by spreadsheets;
    // a row left with nothing but such values is no data row. Ranges that name no pair of
    // cells merge nothing.
    const Entries entries = test::package_entries(
        {{"Sheet1",
          std::string("<worksheet xmlns=\"") + test::kMainNs +
              R"("><sheetData><row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>2</v></c>)"
              R"(<c r="C1"><v>9</v></c></row><row r="2"><c r="A2"><v>3</v></c>)"
              R"(<c r="B2"><v>8</v></c></row><row r="3"><c r="B3"><v>4</v></c>)"
              R"(<c r="C3"><v>5</v></c></row><row r="4"><c r="B4"><v>6</v></c></row>)"
              R"(<row r="5"><c r="A5"><v>7</v></c></row></sheetData>)"
              R"(<mergeCells count="5"><mergeCell ref="C1:B1"/><mergeCell ref="A2:B3"/>)"
              R"(<mergeCell ref="A4:B4"/><mergeCell ref="A5"/><mergeCell ref="A5:ZZZZ9"/>)"
              R"(</mergeCells></worksheet>)"}});
    // The merged ranges stand after the cells in the XML, so they reach the reader when the values
    // they hide have already been read.
    const Table table = read_zip(entries);
    // The range C1:B1 is given backwards and still covers B1 and C1: B1 keeps 2, the 9 in C1 is
    // dropped, and the column gets its name from its letter. It remains in the table because C3
    // has a value.
    EXPECT_EQ(table.headers, (Headers{"1", "2", "Column C"}));
    // A2:B3 keeps 3 and drops the 8 and the 4, which leaves only the 5 in row 3. A4:B4 drops the 6
    // while A4 is empty, so row 4 disappears. The last two ranges merge nothing, and 7 stays.
    EXPECT_EQ(shown_rows(table), (Rows{{"n:3", "-", "-"}, {"-", "-", "n:5"}, {"n:7", "-", "-"}}));
}

// Replaces every occurrence in part names and contents alike, so that parts and the references to
// them change together. The entries are taken by value, which leaves the caller's package as it
// was for the next case. An empty search text would never let the loop end.
Entries replaced(Entries entries, const std::string& from, const std::string& to) {
    for (auto& [name, content] : entries) {
        for (std::string* text : {&name, &content}) {
            // The search goes on behind the inserted text. The hidden sheet case needs this: its
            // replacement begins with the text searched for, and starting again at the same place
            // would find it for ever.
            for (std::size_t at = text->find(from); at != std::string::npos;
                 at = text->find(from, at + to.size())) {
                text->replace(at, from.size(), to);
            }
        }
    }
    return entries;
}

TEST_F(ReaderTest, PackageStructures) {
    const std::string data =
        R"(<row><c t="inlineStr"><is><t>h</t></is></c></row><row><c><v>1</v></c></row>)";
    // The package that several cases below alter. Its rows and cells carry no references, so they
    // are placed by counting.
    const Entries plain = test::package_entries({{"Data", worksheet_xml(data)}});
    const std::string prefixed =
        std::string(R"(<x:worksheet xmlns:x=")") + test::kMainNs +
        R"("><x:sheetData><x:row><x:c t="inlineStr"><x:is><x:t>h</x:t></x:is></x:c></x:row>)"
        R"(<x:row><x:c><x:v>1</x:v></x:c></x:row></x:sheetData></x:worksheet>)";
    // Each case must give the same one-column table, so only the structure of the package differs.
    // Nested replacements run from the inside out: the target of the workbook part has to be
    // rewritten before "xl/" becomes "book/" everywhere, or its search text would be gone. In the
    // hidden sheet case the second sheet has no rows, so skipping the hidden one could not give
    // the expected table.
    const struct {
        const char* what;
        Entries entries;
        const char* sheet;
    } cases[] = {
        {"absolute targets and a renamed workbook part",
         replaced(replaced(replaced(plain, "Target=\"xl/workbook.xml\"",
                                    "Target=\"/book/workbook.xml\""),
                           "xl/", "book/"),
                  "Target=\"worksheets/", "Target=\"/book/worksheets/"),
         "Data"},
        {"part names in other case and with backslashes",
         replaced(plain, "xl/worksheets/part0.xml", "XL\\Worksheets\\Part0.xml"), "Data"},
        {"a chartsheet before the worksheet",
         test::package_entries(
             {{"Chart", "<chartsheet/>", "chartsheet"}, {"Data", worksheet_xml(data)}}),
         "Data"},
        {"a dialog sheet stored as a worksheet",
         test::package_entries(
             {{"Dialog", std::string("<dialogsheet xmlns=\"") + test::kMainNs + "\"/>"},
              {"Data", worksheet_xml(data)}}),
         "Data"},
        {"a hidden first sheet counts",
         replaced(
             test::package_entries({{"Hidden", worksheet_xml(data)}, {"Data", worksheet_xml("")}}),
             "name=\"Hidden\"", "name=\"Hidden\" state=\"hidden\""),
         "Hidden"},
        {"namespace prefixes", test::package_entries({{"Data", prefixed}}), "Data"},
        {"strict namespaces",
         replaced(
             replaced(
                 replaced(plain, test::kMainNs, "http://purl.oclc.org/ooxml/spreadsheetml/main"),
                 test::kRelTypes, "http://purl.oclc.org/ooxml/officeDocument/relationships/"),
             test::kRelNs, "http://purl.oclc.org/ooxml/officeDocument/relationships"),
         "Data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Table table = read_zip(c.entries);
        // The chart and dialog sheets are passed over, the second known by its root element, while
        // a hidden worksheet is read like any other.
        EXPECT_EQ(table.sheet_name, c.sheet);
        EXPECT_EQ(table.headers, (Headers{"h"}));
        EXPECT_EQ(shown_rows(table), (Rows{{"n:1"}}));
    }
}

}  // namespace
}  // namespace yov
