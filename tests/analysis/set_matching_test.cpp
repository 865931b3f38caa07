/*
 * Runs analyze_parts on small inventories and compares the result as lines of text, so that order,
 * pallets, statuses, notes and stock locations are checked together. Rows are written as short
 * strings: cell turns them into typed cells, inventory lays these out as a table, and describe
 * turns the entries back into text. analyze chains these steps for the case table and two later
 * tests. The rest covers shared notes, column mapping, and the rows left out of the analysis with
 * their sheet rows and reasons.
 */
#include "analysis/set_matching.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/rma_box.h"
#include "workbook/error.h"

namespace yov {
namespace {

// A cell written compactly: "-" an empty cell, "#7" the number 7, "@45000" the date-time of
// that serial, "!TRUE" and "!FALSE" booleans, anything else a text.
CellValue cell(std::string_view written) {
    // Text is the fallback, so a string that matches no mark exactly, such as a lone #, becomes a
    // text cell. The empty string becomes an empty text, not an empty cell, which lets a case put
    // the two side by side.
    if (written == "-")
        return CellValue();
    if (written == "!TRUE" || written == "!FALSE")
        return CellValue::boolean(written == "!TRUE");
    if (written.size() > 1 && written.front() == '#') {
        // strtod needs a terminated string, which a view does not promise, hence the copy. It
        // keeps the sign of zero, so #-0 and #0 make different cells.
        return CellValue::number(std::strtod(std::string(written.substr(1)).c_str(), nullptr));
    }
    if (written.size() > 1 && written.front() == '@') {
        return CellValue::datetime(std::strtod(std::string(written.substr(1)).c_str(), nullptr));
    }
    return CellValue::text(std::string(written));
}

// Nearly the inverse of cell: the text 7 prints as 7 and the number 7 as #7, so a change of kind
// shows. Booleans lose their exclamation mark. An empty text prints as nothing and an empty cell
// as -, which reveals whether an empty pallet text was turned into the empty cell.
std::string describe(const CellValue& pallet) {
    std::ostringstream out;
    switch (pallet.kind()) {
        case CellValue::Kind::empty:
            return "-";
        case CellValue::Kind::number:
            out << '#' << pallet.as_number();
            return out.str();
        case CellValue::Kind::datetime:
            out << '@' << pallet.as_datetime_serial();
            return out.str();
        case CellValue::Kind::boolean:
            return pallet.as_boolean() ? "TRUE" : "FALSE";
        case CellValue::Kind::text:
            return pallet.as_text();
    }
    return {};
}

// "pallet | article | box | STATUS", then " | missing: <boxes>" for a note and " @ <location>"
// for a stock location.
std::string describe(const part_entry& entry) {
    std::string line = describe(entry.Pallet) + " | " + std::string(entry.Artikelnr) + " | " +
                       std::string(entry.RMABox) + " | " + std::string(to_text(entry.Status));
    // The color follows from the status, so it is mentioned only on a mismatch; no expected line
    // contains these words, so the case then fails.
    if (entry.ColorCode != color_of(entry.Status))
        line += " | wrong color";
    if (entry.Notes) {
        constexpr std::string_view kPrefix = "Incomplete set - Missing: ";
        constexpr std::string_view kSuffix = ". Not found in stock.";
        std::string_view note = *entry.Notes;
        // Both ends must match before the note is shortened, so a changed wording is not hidden
        // but printed whole. A note about box 3/3 shrinks to "missing: 3/3".
        if (note.starts_with(kPrefix) && note.ends_with(kSuffix)) {
            note = note.substr(kPrefix.size(), note.size() - kPrefix.size() - kSuffix.size());
            line += " | missing: " + std::string(note);
        } else {
            line += " | note: " + std::string(note);
        }
    }
    if (entry.Location)
        line += " @ " + std::string(*entry.Location);
    return line;
}

// Holds views, so the texts behind a row must outlive it. Literals do; a test that builds its
// labels must keep them in place until the table is made.
struct Row {
    std::string_view pallet, article, box;
};
struct Stocked {
    std::string article, box, location;
};

const ColumnMap kColumns = {{"pallet", "Pallet"}, {"artikelnr", "Artikelnr"}, {"rma_box", "RMA"}};

// The columns stand in another order than in Row, beside one that kColumns does not map, so the
// analysis must find them by header and not by position.
Table inventory(const std::vector<Row>& rows) {
    Table table;
    table.headers = {"Menge", "RMA", "Pallet", "Artikelnr"};
    for (const Row& row : rows) {
        // The cells form one flat list, row after row, and must follow the order of the headers:
        // the row P, X, 1/2 becomes 1, 1/2, P, X.
        for (const CellValue& c :
             {cell("#1"), cell(row.box), cell(row.pallet), cell(row.article)}) {
            table.cells.push_back(c);
        }
    }
    return table;
}

std::vector<std::string> analyze(const std::vector<Row>& rows, const std::vector<Stocked>& stock) {
    StockData stock_data;
    for (const Stocked& s : stock)
        stock_data[StockKey{s.article, s.box}] = StockEntry{s.location};
    std::vector<std::string> lines;
    for (const part_entry& entry : analyze_parts(inventory(rows), stock_data, kColumns)) {
        lines.push_back(describe(entry));
    }
    return lines;
}

// The expected lines are in output order: articles by text, and within an article the same-pallet
// sets, then the sets across pallets, then what is left over.
struct MatchCase {
    std::string name;
    std::vector<Row> rows;  // in sheet order
    std::vector<Stocked> stock;
    std::vector<std::string> expected;
};

// The case on the pool shows how one article is matched. T holds 1/2 twice and 2/2 once, so its
// first 1/2 and its 2/2 make a same-pallet set. The rest waits in sheet order for each box: 1/2
// from Q, T and S, and 2/2 from R. Q pairs with R across pallets. T and S stay INCOMPLETE_SET
// without a note, because the article does have every box.
const std::vector<MatchCase>& match_cases() {
    // Stock matters only when an article lacks a box, and it must then supply all the missing
    // ones. With 1/3 and 2/3 on pallets and 3/3 in stock, every copy held becomes
    // COMPLETABLE_WITH_STOCK and a STOCK entry for 3/3 follows. With 1/3 on a pallet and just 2/3
    // in stock, no stock entry appears and the note names both 2/3 and 3/3.
    static const std::vector<MatchCase> cases = {
        {"single parts grouped by trimmed label in order of first appearance",
         {{"A", "X", "1/1"},
          {"B", "X", "01/1"},
          {"C", "X", "1/1"},
          {"D", "X", " 1/1 "},
          {"E", "X", "+1/1"}},
         {{"X", "1/1", "L"}},
         {"A | X | 1/1 | SINGLE_PART", "C | X | 1/1 | SINGLE_PART", "D | X | 1/1 | SINGLE_PART",
          "B | X | 01/1 | SINGLE_PART", "E | X | +1/1 | SINGLE_PART"}},
        {"a pallet cell of -0 beside 0 is the same pallet yet shows as read",
         {{"#0", "Y", "1/1"},
          {"#-0", "Y", "1/1"},
          {"#-0", "Z", "1/2"},
          {"#0", "Z", "2/2"},
          {"#-0", "Y", "1/1"}},
         {},
         {"#0 | Y | 1/1 | SINGLE_PART", "#-0 | Y | 1/1 | SINGLE_PART",
          "#-0 | Y | 1/1 | SINGLE_PART", "#-0 | Z | 1/2 | COMPLETE_SET",
          "#-0 | Z | 2/2 | COMPLETE_SET"}},
        {"a smaller total is dropped",
         {{"P", "X", "1/1"}, {"P", "X", "1/2"}, {"Q", "X", "2/2"}},
         {},
         {"P | X | 1/2 | COMPLETE_SET_SPLIT_PALLETS", "Q | X | 2/2 | COMPLETE_SET_SPLIT_PALLETS"}},
        {"same-pallet set in box order",
         {{"P", "X", "3/3"}, {"P", "X", "1/3"}, {"P", "X", " 2/3\u00a0"}},
         {},
         {"P | X | 1/3 | COMPLETE_SET", "P | X | 2/3 | COMPLETE_SET",
          "P | X | 3/3 | COMPLETE_SET"}},
        {"two sets on one pallet, then the surplus without note",
         {{"P", "X", "1/2"},
          {"P", "X", "2/2"},
          {"P", "X", "1/2"},
          {"P", "X", "2/2"},
          {"P", "X", "1/2"}},
         {},
         {"P | X | 1/2 | COMPLETE_SET", "P | X | 2/2 | COMPLETE_SET", "P | X | 1/2 | COMPLETE_SET",
          "P | X | 2/2 | COMPLETE_SET", "P | X | 1/2 | INCOMPLETE_SET"}},
        {"complete pallets in walk order, not sheet order",
         {{"P", "X", "2/2"}, {"Q", "X", "1/2"}, {"P", "X", "1/2"}, {"Q", "X", "2/2"}},
         {},
         {"Q | X | 1/2 | COMPLETE_SET", "Q | X | 2/2 | COMPLETE_SET", "P | X | 1/2 | COMPLETE_SET",
          "P | X | 2/2 | COMPLETE_SET"}},
        {"same-pallet set, then a set across pallets",
         {{"Q", "X", "1/3"},
          {"P", "X", "1/3"},
          {"R", "X", "3/3"},
          {"P", "X", "2/3"},
          {"Q", "X", "2/3"},
          {"P", "X", "3/3"}},
         {},
         {"P | X | 1/3 | COMPLETE_SET", "P | X | 2/3 | COMPLETE_SET", "P | X | 3/3 | COMPLETE_SET",
          "Q | X | 1/3 | COMPLETE_SET_SPLIT_PALLETS", "Q | X | 2/3 | COMPLETE_SET_SPLIT_PALLETS",
          "R | X | 3/3 | COMPLETE_SET_SPLIT_PALLETS"}},
        {"the pool keeps sheet order across pallets, a complete pallet's rest included",
         {{"Q", "X", "1/2"},
          {"T", "X", "1/2"},
          {"T", "X", "2/2"},
          {"T", "X", "1/2"},
          {"R", "X", "2/2"},
          {"S", "X", "1/2"}},
         {},
         {"T | X | 1/2 | COMPLETE_SET", "T | X | 2/2 | COMPLETE_SET",
          "Q | X | 1/2 | COMPLETE_SET_SPLIT_PALLETS", "R | X | 2/2 | COMPLETE_SET_SPLIT_PALLETS",
          "T | X | 1/2 | INCOMPLETE_SET", "S | X | 1/2 | INCOMPLETE_SET"}},
        {"stock completes: every copy, then one entry per missing box",
         {{"P", "X", "1/3"}, {"P", "X", "2/3"}, {"Q", "X", "1/3"}},
         {{"X", "3/3", "L"}, {"X", "1/3", "unused"}},
         {"P | X | 1/3 | COMPLETABLE_WITH_STOCK", "Q | X | 1/3 | COMPLETABLE_WITH_STOCK",
          "P | X | 2/3 | COMPLETABLE_WITH_STOCK", "STOCK | X | 3/3 | NEEDED_FROM_STOCK @ L"}},
        {"stock completes two copies with one box",
         {{"P", "X", "1/2"}, {"Q", "X", "1/2"}},
         {{"X", "2/2", "Shelf 4"}},
         {"P | X | 1/2 | COMPLETABLE_WITH_STOCK", "Q | X | 1/2 | COMPLETABLE_WITH_STOCK",
          "STOCK | X | 2/2 | NEEDED_FROM_STOCK @ Shelf 4"}},
        {"partial stock: the note names every missing box, stocked ones too",
         {{"P", "X", "1/3"}},
         {{"X", "2/3", "L"}},
         {"P | X | 1/3 | INCOMPLETE_SET | missing: 2/3, 3/3"}},
        {"incomplete: box by box, rows in sheet order, one note for all",
         {{"P", "X", "3/4"}, {"Q", "X", "1/4"}, {"R", "X", "1/4"}, {"P", "X", "1/2"}},
         {{"Y", "2/4", "L"}, {"X", "4/4", "L"}},
         {"Q | X | 1/4 | INCOMPLETE_SET | missing: 2/4, 4/4",
          "R | X | 1/4 | INCOMPLETE_SET | missing: 2/4, 4/4",
          "P | X | 3/4 | INCOMPLETE_SET | missing: 2/4, 4/4"}},
        {"an article with every box ignores the stock pile",
         {{"P", "X", "1/2"}, {"Q", "X", "2/2"}, {"R", "X", "1/2"}},
         {{"X", "2/2", "L"}},
         {"P | X | 1/2 | COMPLETE_SET_SPLIT_PALLETS", "Q | X | 2/2 | COMPLETE_SET_SPLIT_PALLETS",
          "R | X | 1/2 | INCOMPLETE_SET"}},
        {"invalid labels are dropped, an article of only invalid labels yields nothing",
         {{"P", "X", "-"},
          {"P", "X", "0/3"},
          {"P", "X", "1-3"},
          {"P", "X", "1/3/3"},
          {"P", "X", "#0.5"},
          {"P", "X", "@45000"},
          {"P", "X", "1/1001"},
          {"P", "Y", "1/2"},
          {"P", "Y", "x"},
          {"P", "Y", "2/2"}},
         {},
         {"P | Y | 1/2 | COMPLETE_SET", "P | Y | 2/2 | COMPLETE_SET"}},
        {"non-canonical labels of the greatest total take no part",
         {{"P", "X", "1/3"},
          {"P", "X", "01/3"},
          {"P", "X", "2/3"},
          {"P", "X", "3/3"},
          {"P", "X", "+2/3"}},
         {},
         {"P | X | 1/3 | COMPLETE_SET", "P | X | 2/3 | COMPLETE_SET",
          "P | X | 3/3 | COMPLETE_SET"}},
        {"only non-canonical labels: stock entries or nothing",
         {{"P", "X", "01/2"}, {"P", "X", "02/2"}, {"P", "Y", "01/2"}, {"Q", "Y", "2 / 2"}},
         {{"X", "1/2", "L1"}, {"X", "2/2", "L2"}, {"Y", "1/2", "L1"}},
         {"STOCK | X | 1/2 | NEEDED_FROM_STOCK @ L1", "STOCK | X | 2/2 | NEEDED_FROM_STOCK @ L2"}},
        {"pallets compare by kind and value; empty pallets are one pallet",
         {{"#7", "A", "1/2"},
          {"7", "A", "2/2"},
          {"#7", "B", "1/2"},
          {"#7.0", "B", "2/2"},
          {"-", "C", "2/2"},
          {"-", "C", "1/2"},
          {"@7", "D", "1/2"},
          {"#7", "D", "2/2"},
          {"p", "E", "1/2"},
          {"P", "E", "2/2"}},
         {},
         {"#7 | A | 1/2 | COMPLETE_SET_SPLIT_PALLETS", "7 | A | 2/2 | COMPLETE_SET_SPLIT_PALLETS",
          "#7 | B | 1/2 | COMPLETE_SET", "#7 | B | 2/2 | COMPLETE_SET",
          "- | C | 1/2 | COMPLETE_SET", "- | C | 2/2 | COMPLETE_SET",
          "@7 | D | 1/2 | COMPLETE_SET_SPLIT_PALLETS", "#7 | D | 2/2 | COMPLETE_SET_SPLIT_PALLETS",
          "p | E | 1/2 | COMPLETE_SET_SPLIT_PALLETS", "P | E | 2/2 | COMPLETE_SET_SPLIT_PALLETS"}},
        {"the empty text and the empty cell are the one empty pallet, carried as the empty cell",
         {{"-", "C", "1/2"},
          {"", "C", "2/2"},
          {"", "F", "1/1"},
          {"", "G", "1/2"},
          {"Q", "G", "2/2"}},
         {},
         {"- | C | 1/2 | COMPLETE_SET", "- | C | 2/2 | COMPLETE_SET", "- | F | 1/1 | SINGLE_PART",
          "- | G | 1/2 | COMPLETE_SET_SPLIT_PALLETS", "Q | G | 2/2 | COMPLETE_SET_SPLIT_PALLETS"}},
        {"articles in text order by character code, rows in sheet order within",
         {{"P1", "9", "1/1"},
          {"P2", "10", "1/1"},
          {"P3", "-", "1/1"},
          {"P4", "b", "1/1"},
          {"P5", "", "1/1"},
          {"P6", "\u00c4", "1/1"},
          {"P7", "B", "1/1"},
          {"P8", " 10 ", "1/1"}},
         {},
         {"P3 |  | 1/1 | SINGLE_PART", "P5 |  | 1/1 | SINGLE_PART", "P2 | 10 | 1/1 | SINGLE_PART",
          "P8 | 10 | 1/1 | SINGLE_PART", "P1 | 9 | 1/1 | SINGLE_PART", "P7 | B | 1/1 | SINGLE_PART",
          "P4 | b | 1/1 | SINGLE_PART", "P6 | \u00c4 | 1/1 | SINGLE_PART"}},
        {"articles of different totals stand apart",
         {{"P", "X", "1/2"}, {"P", "Y", "1/1"}, {"P", "X", "2/2"}, {"Q", "Y", "2/2"}},
         {},
         {"P | X | 1/2 | COMPLETE_SET", "P | X | 2/2 | COMPLETE_SET",
          "Q | Y | 2/2 | INCOMPLETE_SET | missing: 1/2"}},
        {"no rows", {}, {}, {}},
    };
    return cases;
}

// The article's largest valid total decides which rows take part: beside 1/2, a 1/1 is dropped. At
// total 1, labels such as 01/1 count and form groups of their own; at larger totals a label that
// is not canonical after trimming takes no part. Several complete pallets come in the order met
// when walking box by box, so Q, whose 1/2 stands above P's, precedes P although P has the first
// row.
TEST(SetMatching, ProductionOrderOfEveryCase) {
    for (const MatchCase& c : match_cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(analyze(c.rows, c.stock), c.expected);
    }
}

// Articles, unlike pallets, compare as text: the number 17 and the text 17 are one article, so its
// boxes on P and Q form a set.
TEST(SetMatching, NumericArticleJoinsItsText) {
    EXPECT_EQ(analyze({{"P", "#17", "1/2"}, {"Q", "17", "2/2"}}, {}),
              (std::vector<std::string>{"P | 17 | 1/2 | COMPLETE_SET_SPLIT_PALLETS",
                                        "Q | 17 | 2/2 | COMPLETE_SET_SPLIT_PALLETS"}));
}

// Equal note ids show that the entries refer to one stored note, which equal texts alone would not
// prove. The missing box concerns the whole article, so rows of either box carry it.
TEST(SetMatching, NotesAreSharedPerArticle) {
    Table table = inventory({{"P", "X", "1/3"}, {"Q", "X", "1/3"}, {"R", "X", "2/3"}});
    const auto entries = analyze_parts(table, {}, kColumns);
    ASSERT_EQ(entries.size(), 3u);
    ASSERT_TRUE(entries[0].Notes.has_value());
    EXPECT_EQ(*entries[0].Notes, "Incomplete set - Missing: 3/3. Not found in stock.");
    EXPECT_EQ(entries.ids(1).note, entries.ids(0).note);
    EXPECT_EQ(entries.ids(2).note, entries.ids(0).note);
}

// One full set is scattered over the pallets Q0 to Q6 and a second lies on P. P's rows come last
// in the sheet, yet its same-pallet set must come out first.
TEST(SetMatching, LargestSetOnOnePalletAndAcrossPallets) {
    std::vector<std::string> labels;
    std::vector<std::string> pallets;
    for (int round = 0; round < 2; ++round) {
        for (int k = 1; k <= kMaxBoxTotal; ++k) {
            labels.push_back(canonical_box(k, kMaxBoxTotal));
            // This makes a string of one character. The first round then adds the box number
            // modulo 7, so box 1 is on Q1 and box 1000, being 142 * 7 + 6, is on Q6.
            pallets.emplace_back(1, round == 0 ? 'Q' : 'P');
            if (round == 0)
                pallets.back() += std::to_string(k % 7);
        }
    }
    // The rows are built only after both vectors are full, because they hold views into them: a
    // growing vector moves its strings, and a short string can keep its characters inside the
    // object.
    std::vector<Row> rows;
    for (std::size_t i = 0; i < labels.size(); ++i)
        rows.push_back({pallets[i], "X", labels[i]});
    const auto lines = analyze(rows, {});
    ASSERT_EQ(lines.size(), 2000u);
    EXPECT_EQ(lines[0], "P | X | 1/1000 | COMPLETE_SET");
    EXPECT_EQ(lines[999], "P | X | 1000/1000 | COMPLETE_SET");
    EXPECT_EQ(lines[1000], "Q1 | X | 1/1000 | COMPLETE_SET_SPLIT_PALLETS");
    EXPECT_EQ(lines[1999], "Q6 | X | 1000/1000 | COMPLETE_SET_SPLIT_PALLETS");
}

// A column can be absent in two ways, as a key from the map or as a header from the table, and
// both must throw. An extra key that names no header does no harm.
TEST(SetMatching, ColumnsMustBeMappedAndPresent) {
    const Table table = inventory({{"P", "X", "1/1"}});
    ColumnMap missing_key = kColumns;
    missing_key.erase("rma_box");
    ColumnMap absent_header = kColumns;
    absent_header["pallet"] = "Palette";
    for (const ColumnMap& columns : {missing_key, absent_header}) {
        EXPECT_THROW(analyze_parts(table, {}, columns), Error);
    }
    ColumnMap extra = kColumns;
    extra["locatie"] = "Nowhere";
    EXPECT_EQ(analyze_parts(table, {}, extra).size(), 1u);
}

// "sheet row | pallet | article | box | reason", the box cell as describe gives a pallet.
std::vector<std::string> skipped(const Table& table) {
    // The skipped rows come back through the last argument, and the returned entries are ignored
    // here. The box cell is printed as read, with its spaces.
    std::vector<SkippedRow> rows;
    analyze_parts(table, {}, kColumns, no_progress(), rows);
    std::vector<std::string> lines;
    for (const SkippedRow& r : rows) {
        lines.push_back(std::to_string(r.SheetRow) + " | " + describe(r.Pallet) + " | " +
                        r.Artikelnr + " | " + describe(r.RMABox) + " | " + r.Reason);
    }
    return lines;
}

// A label with two faults gets the reason that is checked first: 0/3000 is reported for its
// current box, not its total. Labels with too large a total do not count towards the article's
// largest total, which stays 3 for X despite 5/2000. Rows that take part are absent from the
// result, among them 1/3 with outer spaces and 01/1, since Y's total is 1.
TEST(SkippedRows, EveryReasonInCheckOrderAndSheetOrder) {
    Table table = inventory({
        {"P", "X", "-"},      {"P", "X", " \u00a0"}, {"P", "X", "#0.5"},  {"P", "X", "@45000"},
        {"P", "X", "!FALSE"}, {"P", "X", "1-3"},     {"P", "X", "1/3/3"}, {"P", "X", "2/3a"},
        {"P", "X", "/3"},     {"P", "X", "0/3"},     {"P", "X", "4/3"},   {"P", "X", "-1/3"},
        {"P", "X", "0/3000"}, {"P", "X", "5/2000"},  {"P", "X", "1/2"},   {"P", "X", "1/1"},
        {"P", "X", "02/03"},  {"P", "X", " 1 / 3"},  {"P", "X", " 1/3 "}, {"P", "X", "2/3"},
        {"P", "X", "3/3"},    {"", "Y", "01/1"},     {"", "Y", "x"},      {"Q", "A", "1/2"},
        {"Q", "A", "2/2"},    {"Q", "A", "#3"},
    });
    // Rows with blank rows between them, as the reader numbers them.
    for (std::uint32_t r = 0; r < table.row_count(); ++r)
        table.row_numbers.push_back(2 * r + 3);
    // Row r, counted from 0, has sheet number 2r + 3: the label 1/2 of X at r = 14 is row 31 and
    // the last at r = 25 is row 53. Skipped rows keep sheet order, so Y stands before A, unlike in
    // the entries.
    const std::vector<std::string> expected = {
        "3 | P | X | - | No RMA box",
        "5 | P | X |  \u00a0 | No RMA box",
        "7 | P | X | #0.5 | RMA box is a number, not a label",
        "9 | P | X | @45000 | RMA box is a date, not a label",
        "11 | P | X | FALSE | RMA box is TRUE or FALSE, not a label",
        "13 | P | X | 1-3 | Not a label current/total",
        "15 | P | X | 1/3/3 | Not a label current/total",
        "17 | P | X | 2/3a | Not a label current/total",
        "19 | P | X | /3 | Not a label current/total",
        "21 | P | X | 0/3 | Current box outside 1 to the total",
        "23 | P | X | 4/3 | Current box outside 1 to the total",
        "25 | P | X | -1/3 | Current box outside 1 to the total",
        "27 | P | X | 0/3000 | Current box outside 1 to the total",
        "29 | P | X | 5/2000 | Box total above 1000",
        "31 | P | X | 1/2 | Total below the article's largest total (3)",
        "33 | P | X | 1/1 | Total below the article's largest total (3)",
        "35 | P | X | 02/03 | Written differently from 2/3",
        "37 | P | X |  1 / 3 | Written differently from 1/3",
        "47 | - | Y | x | Not a label current/total",
        "53 | Q | A | #3 | RMA box is a number, not a label",
    };
    EXPECT_EQ(skipped(table), expected);
}

// Without row_numbers, a row's number is counted on from the header: with the header in row 4 the
// data starts in row 5, so the second row is 6.
TEST(SkippedRows, RowNumbersOfATableMadeInCodeFollowItsHeaderRow) {
    Table table = inventory({{"P", "X", "1/2"}, {"P", "X", "-"}, {"P", "X", "2/2"}});
    table.header_row_number = 4;
    EXPECT_EQ(skipped(table), std::vector<std::string>{"6 | P | X | - | No RMA box"});
    EXPECT_TRUE(skipped(inventory({{"P", "X", "1/2"}, {"P", "X", "2/2"}})).empty());
}

// A reason met again adds to its earlier count, so the date reason in first and third place is
// listed once, with 2. Alphabetical order would put "No RMA box" first.
TEST(SkippedRows, ReasonCountsInOrderOfFirstRow) {
    const auto row = [](std::string reason) {
        return SkippedRow{0, 0, CellValue(), "", CellValue(), std::move(reason)};
    };
    EXPECT_EQ(reason_counts({}), "");
    EXPECT_EQ(reason_counts({row("RMA box is a date, not a label"), row("No RMA box"),
                             row("RMA box is a date, not a label")}),
              "RMA box is a date, not a label: 2; No RMA box: 1");
}

}  // namespace
}  // namespace yov
