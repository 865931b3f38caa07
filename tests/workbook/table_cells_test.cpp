#include "workbook/table_cells.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "reader_packages.h"
#include "shared_strings.h"
#include "sheet_cells.h"
#include "test_files.h"
#include "workbook/cell_value.h"
#include "workbook/progress.h"
#include "workbook/reader_limits.h"
#include "workbook/table.h"

namespace yov {
namespace {

using test::B;
using test::D;
using test::E;
using test::N;
using test::T;

struct EqualityCase {
    CellValue a;
    CellValue b;
    bool equal;
};

// A table's cells compare and hash as the values they were made from: numbers by value, the two
// zeros alike, texts exactly (short ones held in the cell, longer ones in the table's texts),
// kinds never across.
TEST(TableCells, CompareAndHashAsTheirValues) {
    const EqualityCase cases[] = {
        {N(7), N(7.0), true},
        {N(0.0), N(-0.0), true},
        {D(0.0), D(-0.0), true},
        {E(), E(), true},
        {T("Palette 3"), T("Palette 3"), true},
        {B(true), B(true), true},
        {N(7), N(7.5), false},
        {N(1), B(true), false},
        {N(45000), D(45000), false},
        {N(7), T("7"), false},
        {E(), T(""), false},
        {T("a"), T("a "), false},
        {T("a"), T("A"), false},
        {T("12 bytes 34."), T("12 bytes 34."), true},
        {T("13 bytes 345."), T("13 bytes 345."), true},
        {T("12 bytes 34."), T("12 bytes 34.5"), false},
        {T(std::string("a\0b", 3)), T("a"), false},
        {B(true), B(false), false},
    };
    for (const EqualityCase& c : cases) {
        SCOPED_TRACE(test::show(c.a) + " vs " + test::show(c.b));
        ASSERT_EQ(c.a == c.b, c.equal);
        const TableCells cells = {c.a, c.b};
        EXPECT_EQ(cells[0] == cells[1], c.equal);
        EXPECT_EQ(cells[0] == c.b, c.equal);
        if (c.equal) {
            EXPECT_EQ(CellValueHash{}(cells[0]), CellValueHash{}(c.b));
        }
        EXPECT_EQ(cells[0].value(), c.a);
        EXPECT_EQ(cells[1].value(), c.b);
    }
}

// Texts of the workbook's shared strings are read in place, from the buffer the table keeps, and
// equal the same texts stored inline, short or long; the table outlives the shared strings it was
// read with.
TEST(TableCells, SharedStringsOutliveTheirTableAndEqualInlineTexts) {
    const ReaderLimits limits;
    std::optional<Table> table;
    {
        SharedStrings strings;
        for (const char* s : {"Pallet", "P-1", "1/2", "Palette 12 Nord"})
            strings.add(s);
        SheetCells cells(strings, limits, limits.text_bytes);
        cells.add_shared_string(0, 0, 0);
        cells.add_text(0, 1, "RMA Box");
        cells.add_text(0, 2, "Location");
        cells.add_shared_string(1, 0, 1);
        cells.add_text(1, 1, "1/2");
        cells.add_text(2, 0, "P-1");
        cells.add_shared_string(2, 1, 2);
        cells.add_shared_string(1, 2, 3);
        cells.add_text(2, 2, "Palette 12 Nord");
        table = std::move(cells).build("S", no_progress());
    }
    ASSERT_EQ(table->row_count(), 2u);
    EXPECT_EQ(table->headers, (std::vector<std::string>{"Pallet", "RMA Box", "Location"}));
    EXPECT_EQ(table->at(0, 0), T("P-1"));
    EXPECT_EQ(table->at(0, 0), table->at(1, 0));
    EXPECT_EQ(table->at(0, 1), table->at(1, 1));
    EXPECT_EQ(table->at(0, 2), table->at(1, 2));
    EXPECT_EQ(table->cells, (TableCells{T("P-1"), T("1/2"), T("Palette 12 Nord"), T("P-1"),
                                        T("1/2"), T("Palette 12 Nord")}));
    EXPECT_NE(table->cells, (TableCells{T("P-1"), T("1/2"), T("Palette 12 Nord"), T("P-1"),
                                        T("1/2"), T("Palette 12 Nort")}));
}

}  // namespace
}  // namespace yov
