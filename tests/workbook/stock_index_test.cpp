/*
 * Checks how the rows of a stock table become an index by article and box: how cells turn into key
 * and location texts, which rows are skipped, which row wins and when loading fails. Each test
 * builds a Table in memory with table_of and passes it with a column map to load_stock_data; most
 * then look entries up with location_of. The printed line is compared as well, since it counts
 * loaded rows rather than distinct keys and must be missing when loading throws.
 */
#include "workbook/stock_index.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "test_files.h"
#include "workbook/error.h"

namespace yov {
namespace {

using test::D;
using test::E;
using test::N;
using test::T;

// The cells go into one flat list with no mark between rows, so each row must have as many cells
// as there are headers. Row numbers are not filled in.
Table table_of(std::vector<std::string> headers, const std::vector<std::vector<CellValue>>& rows) {
    Table table;
    table.sheet_name = "Stock";
    table.headers = std::move(headers);
    for (const auto& row : rows) {
        for (const CellValue& cell : row)
            table.cells.push_back(cell);
    }
    return table;
}

// Maps the loader's own column keys to the header texts of the table. The location may be left
// out, as in the map below; the article and the box may not.
const ColumnMap kWithLocation = {
    {"artikelnr", "Artikelnr"}, {"rma_box", "RMA Box"}, {"locatie", "Locatie"}};
const ColumnMap kWithoutLocation = {{"artikelnr", "Artikelnr"}, {"rma_box", "RMA Box"}};

// Looks the key up exactly as given, without trimming. "<absent>" keeps a missing entry apart from
// one whose location is empty or "N/A".
std::string location_of(const StockData& data, const std::string& article, const std::string& box) {
    const auto entry = data.find(StockKey{article, box});
    return entry == data.end() ? "<absent>" : entry->second.Location;
}

TEST(LoadStockData, IndexesRowsByArticleAndBoxText) {
    // Only the ends of a text are trimmed: " 2/3 " is found as "2/3", but "02/3" and "2 / 3" stay
    // keys of their own. The number 4711 becomes "4711", and the date serial 45000.5 becomes noon
    // on 2023-03-15. A location without a value gives "N/A", while one of blanks alone gives an
    // empty text. An article of blanks likewise becomes an empty text and keeps its row.
    const Table table = table_of({"Artikelnr", "Omschrijving", "RMA Box", "Locatie"},
                                 {
                                     {T(" AB-12 "), T("x"), T(" 2/3 "), T(" R1 ")},
                                     {N(4711), E(), N(3), N(12.5)},
                                     {T("AB-12"), E(), T("1/3"), E()},
                                     {T("AB-12"), E(), T("3/3"), T(" \t")},
                                     {T("C"), E(), T("02/3"), D(45000.5)},
                                     {T("C"), E(), T("2 / 3"), T("shelf 2")},
                                     {T(" "), E(), T("1/1"), T("floor")},
                                 });
    std::ostringstream out;
    const StockData data = load_stock_data(table, kWithLocation, out);
    EXPECT_EQ(out.str(), "Loaded 7 items from stock pile file\n");
    EXPECT_EQ(data.size(), 7U);
    EXPECT_EQ(location_of(data, "AB-12", "2/3"), "R1");
    EXPECT_EQ(location_of(data, "4711", "3"), "12.5");
    EXPECT_EQ(location_of(data, "AB-12", "1/3"), "N/A");
    EXPECT_EQ(location_of(data, "AB-12", "3/3"), "");
    EXPECT_EQ(location_of(data, "C", "02/3"), "2023-03-15 12:00:00");
    EXPECT_EQ(location_of(data, "C", "2 / 3"), "shelf 2");
    EXPECT_EQ(location_of(data, "", "1/1"), "floor");
    // Article C has only "02/3" and "2 / 3", so this shows that neither was normalized to "2/3".
    EXPECT_EQ(location_of(data, "C", "2/3"), "<absent>");
}

TEST(LoadStockData, LaterRowOfTheSameKeyWinsAndBothAreCounted) {
    // After trimming, the first two rows have the same key AB and 1/2, so "second" replaces
    // "first": three rows are counted, two entries remain.
    const Table table =
        table_of({"Artikelnr", "RMA Box", "Locatie"}, {
                                                          {T("AB"), T("1/2"), T("first")},
                                                          {T("AB "), T(" 1/2"), T("second")},
                                                          {T("AB"), T("2/2"), T("other")},
                                                      });
    std::ostringstream out;
    const StockData data = load_stock_data(table, kWithLocation, out);
    EXPECT_EQ(out.str(), "Loaded 3 items from stock pile file\n");
    EXPECT_EQ(data.size(), 2U);
    EXPECT_EQ(location_of(data, "AB", "1/2"), "second");
}

TEST(LoadStockData, SkipsRowsWithoutArticleOrBox) {
    const Table table = table_of({"Artikelnr", "RMA Box", "Locatie"}, {
                                                                          {E(), T("1/2"), T("R1")},
                                                                          {T("AB"), E(), T("R2")},
                                                                          {E(), E(), T("R3")},
                                                                      });
    std::ostringstream out;
    const StockData data = load_stock_data(table, kWithLocation, out);
    // Skipped rows are not counted, but the line is still printed, as an index without entries is
    // no failure.
    EXPECT_EQ(out.str(), "Loaded 0 items from stock pile file\n");
    EXPECT_TRUE(data.empty());
}

TEST(LoadStockData, WithoutLocationColumnEveryEntryIsNotAvailable) {
    // The table does have a location column with R1 in it. The map doesn't name it, so its values
    // must not show up.
    const Table table = table_of({"Artikelnr", "RMA Box", "Locatie"},
                                 {{T("AB"), T("1/2"), T("R1")}, {T("CD"), T("1/1"), E()}});
    std::ostringstream out;
    const StockData data = load_stock_data(table, kWithoutLocation, out);
    EXPECT_EQ(location_of(data, "AB", "1/2"), "N/A");
    EXPECT_EQ(location_of(data, "CD", "1/1"), "N/A");
}

TEST(LoadStockData, ArticleAndBoxStayApartInTheKey) {
    // Joined with a bar, the first two keys would both read "AB|1|2/3" and one row would replace
    // the other. The last two rows do share a key, so four rows leave three entries.
    const Table table =
        table_of({"Artikelnr", "RMA Box", "Locatie"}, {
                                                          {T("AB|1"), T("2/3"), T("first")},
                                                          {T("AB"), T("1|2/3"), T("second")},
                                                          {N(7), T("1/1"), T("number")},
                                                          {T("7"), T("1/1"), T("text")},
                                                      });
    std::ostringstream out;
    const StockData data = load_stock_data(table, kWithLocation, out);
    EXPECT_EQ(data.size(), 3U);
    EXPECT_EQ(location_of(data, "AB|1", "2/3"), "first");
    EXPECT_EQ(location_of(data, "AB", "1|2/3"), "second");
    // Article texts compare as texts: the number 7 and the text 7 are one article.
    EXPECT_EQ(location_of(data, "7", "1/1"), "text");
}

TEST(LoadStockData, FailsWhenAColumnIsMissing) {
    const Table table = table_of({"Artikelnr", "RMA Box"}, {{T("AB"), T("1/2")}});
    std::ostringstream out;
    const ColumnMap no_box = {{"artikelnr", "Artikelnr"}};
    const ColumnMap no_article = {{"rma_box", "RMA Box"}};
    const ColumnMap unknown_header = {{"artikelnr", "Artikelnr"}, {"rma_box", "Box"}};
    // The same pairs as kWithLocation; here they fail because this table has no Locatie header.
    // Leaving the location out of the map is allowed, but naming a header that isn't there is not.
    const ColumnMap unknown_location = {
        {"artikelnr", "Artikelnr"}, {"rma_box", "RMA Box"}, {"locatie", "Locatie"}};
    for (const ColumnMap& map : {no_box, no_article, unknown_header, unknown_location}) {
        EXPECT_THROW(load_stock_data(table, map, out), Error);
    }
    // All four calls share the stream, so one check covers them.
    EXPECT_EQ(out.str(), "");
}

// A stop asked for while a large pile is indexed ends the indexing, not only one at its start,
// and nothing is printed.
TEST(LoadStockData, AStopWhileIndexingEndsItWithoutALine) {
    struct StopAtSecondLook final : Progress {
        void advance(std::uint64_t, std::uint64_t) override {}
        // The first look says no and the second yes, so a loader that looked only once at the
        // start would run to its end and not throw. looks is mutable because this method is const.
        bool stop_requested() const override { return ++looks >= 2; }
        mutable int looks = 0;
    };
    std::vector<std::vector<CellValue>> rows;
    // The articles repeat after 977 rows, but each box text holds its row's number, so all 100,000
    // keys differ.
    for (int r = 0; r < 100000; ++r)
        rows.push_back({N(r % 977), T(std::to_string(r) + "/100000")});
    const Table table = table_of({"Artikelnr", "RMA Box"}, rows);
    std::ostringstream out;
    StopAtSecondLook stop;
    EXPECT_THROW(load_stock_data(table, kWithoutLocation, out, stop), Stopped);
    // Loading must look again while it works through the rows, and must not look a third time
    // after the yes.
    EXPECT_EQ(stop.looks, 2);
    EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace yov
