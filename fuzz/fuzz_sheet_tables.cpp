// Worksheets written from a grid of typed cells must read back as the table that the reading
// rules give for that grid: cell kinds and values, the header row, the column span, rows left
// out when empty, header names for blank and repeated headers, and the empty-sheet failure.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "header_row.h"
#include "input_file.h"
#include "package_bytes.h"
#include "workbook/cell_value.h"
#include "workbook/date_time.h"
#include "workbook/error.h"
#include "workbook/table.h"
#include "workbook/text_form.h"
#include "workbook/xlsx_reader.h"

namespace {

// Fuzzer bytes choose a worksheet, and its XML is built side by side with a grid of the values its
// cells must have once read. some_sheet makes both from some_cell, and package and pack_package
// turn the XML into a workbook. expected_table derives headers and rows from the grid alone, never
// from the XML, and the entry point compares the result with what read_excel_file gives.
// check_started_table then repeats the comparison for a table begun at a later row. One
// FuzzedDataProvider feeds these steps in turn, so the order of its calls decides what a saved
// input means.
[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz_sheet_tables: %s\n", what.c_str());
    std::abort();
}

// A text as the XML holds it and as the cell holds it once read.
struct Text {
    const char* xml;
    const char* value;
};

// The order matters, since formula results are drawn from the first kPlainTexts entries only: a
// text with an escape must stay behind them. "Column B" and "x (2)" are there to collide with the
// names made up for blank and repeated headers.
const Text kTexts[] = {{"x", "x"},
                       {" ", " "},
                       {"Column B", "Column B"},
                       {"x (2)", "x (2)"},
                       {"Pallet", "Pallet"},
                       {"1/2", "1/2"},
                       {"A&amp;B&lt;", "A&B<"},
                       {"\xC3\xA9", "\xC3\xA9"},
                       {"", ""},
                       {"_x0041_", "A"},
                       {"_x005F_x0041_", "_x0041_"}};
// The texts that cached formula results are made of: no escapes, and no empty result, which
// the reader takes for a formula without a cached value.
constexpr std::size_t kPlainTexts = 8;

// Under a date style the value decides the kind: -3 stays a number, 0.25 becomes a date-time, and
// -0.0 counts as one too because it compares equal to zero.
const double kNumbers[] = {0,  -0.0, 1,     7,       2.5,       -3,        1e-5, 1.5e16,
                           60, -1,   1e300, 45000.5, 2958465.5, 2958466.0, 0.25};

// Style 1 and 3 are date formats, style 2 an elapsed-time format, which stays a number.
constexpr const char* kStyles =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<numFmts count="2"><numFmt numFmtId="164" formatCode="yyyy\-mm\-dd"/>)"
    R"(<numFmt numFmtId="165" formatCode="[h]:mm"/></numFmts><cellXfs count="4">)"
    R"(<xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="165"/><xf numFmtId="164"/>)"
    R"(</cellXfs></styleSheet>)";

// Takes a zero-based column and counts in letters without a zero digit, hence the n - 1 in both
// places. Column 25 gives "Z"; column 27 starts with n = 28, puts down 'B', goes on with n = 1 and
// puts 'A' before it, giving "AB".
std::string column_letters(std::size_t column) {
    std::string letters;
    for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    }
    return letters;
}

// One drawn cell: what is written to the sheet, and the value the reader must make of it. The
// value stays empty for cells that are absent or hold nothing.
struct Cell {
    std::string xml;  // the <c> element without its r attribute; empty when the cell is absent
    yov::CellValue value;
};

// The text and the number are drawn before the kind, so they use up input even for a kind that
// needs neither. Once the input has run out, the draws give their lowest value, which is kind 0,
// so the rest of the sheet is absent cells.
Cell some_cell(FuzzedDataProvider& in, std::vector<std::string>& shared) {
    const Text& text = kTexts[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kTexts) - 1)];
    const double number =
        kNumbers[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kNumbers) - 1)];
    char number_xml[32];
    // Seventeen significant digits bring a double back exactly, which the comparison of cells by
    // equality relies on. The longest such form has 24 characters and fits the buffer.
    std::snprintf(number_xml, sizeof number_xml, "%.17g", number);
    switch (in.ConsumeIntegralInRange(0, 9)) {
        case 0:
            return {};
        case 1:
            // Reads as empty like an absent cell, but it is still an element, so the cell after it
            // may leave out its reference.
            return {"<c/>", {}};
        case 2: {
            const int style = in.ConsumeIntegralInRange(0, 3);
            const bool date =
                (style == 1 || style == 3) && number >= 0 && number < yov::kLastDateTimeSerial;
            return {"<c s=\"" + std::to_string(style) + "\"><v>" + number_xml + "</v></c>",
                    date ? yov::CellValue::datetime(number) : yov::CellValue::number(number)};
        }
        case 3:
        case 4:
            // Texts are appended without looking for an equal one, so the same text can stand at
            // several indexes. The index written is that of the entry just added.
            shared.push_back(text.xml);
            return {"<c t=\"s\"><v>" + std::to_string(shared.size() - 1) + "</v></c>",
                    yov::CellValue::text(text.value)};
        case 5:
            return {std::string("<c t=\"inlineStr\"><is><t xml:space=\"preserve\">") + text.xml +
                        "</t></is></c>",
                    yov::CellValue::text(text.value)};
        case 6: {
            const bool b = in.ConsumeBool();
            return {std::string("<c t=\"b\"><v>") + (b ? "1" : "0") + "</v></c>",
                    yov::CellValue::boolean(b)};
        }
        case 7:
            // An error value is expected back as its text.
            return {"<c t=\"e\"><v>#N/A</v></c>", yov::CellValue::text("#N/A")};
        case 8: {
            const Text& plain = kTexts[in.ConsumeIntegralInRange<std::size_t>(0, kPlainTexts - 1)];
            return {std::string("<c t=\"str\"><f>A1</f><v>") + plain.xml + "</v></c>",
                    yov::CellValue::text(plain.value)};
        }
        default:
            // A formula without a cached value must read as an empty cell.
            return {"<c><f>1+1</f></c>", {}};
    }
}

// The grid has one entry for each position from A1, with the empty rows and columns before the
// first cell included, so its indexes are sheet positions less one. The shared texts are kept
// apart because they go into a part of their own.
struct Sheet {
    std::string xml;
    std::vector<std::string> shared;
    std::vector<std::vector<yov::CellValue>> grid;  // from A1 on
};

Sheet some_sheet(FuzzedDataProvider& in) {
    Sheet sheet;
    // The offsets let the used area begin away from A1, at D4 at the furthest. At least one row
    // and one column are drawn, which expected_table needs to take the width from the first row.
    const std::size_t first_row = in.ConsumeIntegralInRange<std::size_t>(0, 3);
    const std::size_t first_column = in.ConsumeIntegralInRange<std::size_t>(0, 3);
    const std::size_t rows = in.ConsumeIntegralInRange<std::size_t>(1, 10);
    const std::size_t columns = in.ConsumeIntegralInRange<std::size_t>(1, 6);
    sheet.grid.assign(first_row + rows,
                      std::vector<yov::CellValue>(first_column + columns, yov::CellValue()));
    std::string data;
    std::optional<std::size_t> previous_row;
    for (std::size_t r = first_row; r < first_row + rows; ++r) {
        std::string cells;
        std::optional<std::size_t> previous_column;
        for (std::size_t c = first_column; c < first_column + columns; ++c) {
            Cell cell = some_cell(in, sheet.shared);
            if (cell.xml.empty())
                continue;
            sheet.grid[r][c] = cell.value;
            // A cell right after the one before may leave out its reference.
            const bool next = previous_column ? *previous_column + 1 == c : c == 0;
            // After a gap the reference is required, or the cell would be read as the one next to
            // its predecessor: with A1 and C1 present and B1 absent, C1 must name itself. The
            // choice is drawn only where leaving it out is allowed.
            if (!next || in.ConsumeBool()) {
                // Position 2 is right after "<c", which fits each form some_cell writes: "<c/>"
                // becomes "<c r="B3"/>".
                cell.xml.insert(2, " r=\"" + column_letters(c) + std::to_string(r + 1) + "\"");
            }
            cells += cell.xml;
            previous_column = c;
        }
        // A row without cells is either left out or written as an empty element; both must read
        // alike. Leaving it out does not advance previous_row, so the next row written has to
        // carry its number.
        if (cells.empty() && in.ConsumeBool())
            continue;
        // Rows follow the same rule as cells: the number may be missing only right after the row
        // before, or on the sheet's first row.
        const bool next = previous_row ? *previous_row + 1 == r : r == 0;
        data += (!next || in.ConsumeBool()) ? "<row r=\"" + std::to_string(r + 1) + "\">" : "<row>";
        data += cells + "</row>";
        previous_row = r;
    }
    sheet.xml = R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                "<sheetData>" +
                data + "</sheetData></worksheet>";
    return sheet;
}

std::string shared_strings_xml(const std::vector<std::string>& texts) {
    std::string xml = R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    // The texts are already in XML form and must not be escaped again. Their order gives the
    // indexes that the cells refer to, and the preserve attribute keeps the text that is a single
    // space.
    for (const std::string& text : texts)
        xml += "<si><t xml:space=\"preserve\">" + text + "</t></si>";
    return xml + "</sst>";
}

// The relationships lead from the package to the workbook and on to the sheet, the shared strings
// and the styles, so ids and targets must agree with the entry names. The sheet name "S" is
// repeated in expected_table and in the expected error messages.
std::vector<yov::fuzz::PackageEntry> package(const Sheet& sheet) {
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string pkg = "http://schemas.openxmlformats.org/package/2006/relationships";
    return {
        {"[Content_Types].xml",
         R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
         R"(<Default Extension="xml" ContentType="application/xml"/>)"
         R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
         R"(</Types>)"},
        {"_rels/.rels", "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" +
                            rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r=")" +
             rel + R"("><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" + rel +
             "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" +
             rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" " +
             "Type=\"" + rel + "/styles\" Target=\"styles.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", sheet.xml},
        {"xl/sharedStrings.xml", shared_strings_xml(sheet.shared)},
        {"xl/styles.xml", kStyles},
    };
}

// The table that the reading rules give for the grid, or none for an empty sheet.
std::optional<yov::Table> expected_table(const std::vector<std::vector<yov::CellValue>>& grid) {
    std::size_t header = 0;
    auto blank = [](const std::vector<yov::CellValue>& row, std::size_t from, std::size_t to) {
        for (std::size_t c = from; c < to; ++c) {
            if (!row[c].is_empty())
                return false;
        }
        return true;
    };
    const std::size_t width = grid.front().size();
    // The header is the first row with a value in any column, however few it has.
    while (header < grid.size() && blank(grid[header], 0, width))
        ++header;
    if (header == grid.size())
        return std::nullopt;
    // The half-open span from low to high covers the header and all rows below it, so data can
    // widen it past the header. With a header only in C and data in B and D, low is 1 and high is
    // 4, and B and D get made-up names.
    std::size_t low = width;
    std::size_t high = 0;
    for (std::size_t r = header; r < grid.size(); ++r) {
        for (std::size_t c = 0; c < width; ++c) {
            if (grid[r][c].is_empty())
                continue;
            low = std::min(low, c);
            high = std::max(high, c + 1);
        }
    }
    yov::Table table;
    table.sheet_name = "S";
    std::unordered_set<std::string> names;
    for (std::size_t c = low; c < high; ++c) {
        std::string name = yov::text_form(grid[header][c]);
        // The letter is that of the sheet column, not of the place in the table: a blank header at
        // c = 1 is "Column B" even when it comes first.
        if (name.empty())
            name = "Column " + column_letters(c);
        // Names are settled from left to right, made-up ones included. For x, x (2), x the third
        // finds "x (2)" taken and becomes "x (3)"; a written "Column B" in A before a blank B
        // gives "Column B (2)".
        if (names.contains(name)) {
            int suffix = 2;
            while (names.contains(name + " (" + std::to_string(suffix) + ")"))
                ++suffix;
            name += " (" + std::to_string(suffix) + ")";
        }
        names.insert(name);
        table.headers.push_back(name);
    }
    for (std::size_t r = header + 1; r < grid.size(); ++r) {
        if (blank(grid[r], low, high))
            continue;
        for (std::size_t c = low; c < high; ++c)
            table.cells.push_back(grid[r][c]);
    }
    // A header with nothing below it counts as an empty sheet too.
    if (table.row_count() == 0)
        return std::nullopt;
    return table;
}

// The kind is printed before each text so that values with the same text, such as a number and a
// text, can be told apart in a failure message.
std::string describe(const yov::Table& table) {
    std::string text;
    for (const std::string& header : table.headers)
        text += "[" + header + "] ";
    for (std::size_t i = 0; i < table.cells.size(); ++i) {
        if (i % table.column_count() == 0)
            text += "\n";
        text += std::to_string(static_cast<int>(table.cells[i].kind())) + ":" +
                yov::text_form(table.cells[i]) + " | ";
    }
    return text;
}

// A table made to begin at one of its data rows is the table of a sheet that began there.
void check_started_table(const yov::Table& table,
                         const std::vector<std::vector<yov::CellValue>>& grid,
                         FuzzedDataProvider& in) {
    // The subtraction cannot wrap: the caller has already matched this table with an expected one,
    // and expected_table gives none without data rows.
    const std::size_t r = in.ConsumeIntegralInRange<std::size_t>(0, table.row_count() - 1);
    // Sheet rows count from 1 and the grid from 0, so sheet row 5 is grid row 4.
    const std::size_t first_row = table.sheet_row_number(r) - 1;
    // Working from the cut grid settles the column span and the header names afresh, as values
    // above the new header no longer count.
    const auto expected = expected_table(std::vector<std::vector<yov::CellValue>>(
        grid.begin() + static_cast<std::ptrdiff_t>(first_row), grid.end()));
    try {
        const yov::Table started = yov::start_table_at_row(table, r);
        if (!expected || started.headers != expected->headers ||
            !(started.cells == expected->cells) || started.header_row_number != first_row + 1) {
            fail("the table begun at row " + std::to_string(first_row + 1) +
                 " differs\nread:     " + describe(started) +
                 "\nexpected: " + (expected ? describe(*expected) : std::string("empty")));
        }
    } catch (const yov::Error& e) {
        // Beginning at the last data row leaves a header without data, so this error is then the
        // right outcome. It has no file-reading prefix, unlike the one from read_excel_file.
        if (expected || std::string(e.what()) != "Worksheet 'S' is empty")
            fail(std::string("beginning at a row failed: ") + e.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static yov::fuzz::InputFile input;
    FuzzedDataProvider in(data, size);
    const Sheet sheet = some_sheet(in);
    // Drawn after the whole sheet, as some_sheet has finished with the provider by then.
    const auto bytes = yov::fuzz::pack_package(package(sheet), in.ConsumeBool());
    if (!bytes)
        fail("cannot pack the workbook");
    const std::string& path =
        input.write(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    const auto expected = expected_table(sheet.grid);
    try {
        const yov::Table table = yov::read_excel_file(path);
        // Has to come before the comparison, which dereferences the expected table.
        if (!expected)
            fail("an empty sheet was read:\n" + sheet.xml);
        // Row numbers are left out because expected_table fills in only the sheet name, the
        // headers and the cells.
        if (table.sheet_name != "S" || table.headers != expected->headers ||
            !(table.cells == expected->cells)) {
            fail("the table differs\nsheet: " + sheet.xml + "\nread:     " + describe(table) +
                 "\nexpected: " + describe(*expected));
        }
        // Errors from beginning at a row are handled inside the call, since the handler below
        // accepts only the prefixed message.
        check_started_table(table, sheet.grid, in);
    } catch (const yov::Error& e) {
        // A failure is right only when no table was expected, and then only with exactly this
        // message.
        if (expected ||
            std::string(e.what()) != "Error reading Excel file: Worksheet 'S' is empty") {
            fail(std::string("the workbook failed: ") + e.what() + "\nsheet: " + sheet.xml);
        }
    } catch (const std::exception& e) {
        fail(std::string("exception escaped: ") + e.what());
    }
    return 0;
}
