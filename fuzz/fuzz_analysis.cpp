// Tables of arbitrary cells through column detection, the stock pile index, set matching with
// its work lists and the report rows. No table content may make analysis or the report fail; the
// entries and rows must keep the rules that later stages build on. Some inputs also write the
// report workbook and read it back.

#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "analysis/part_entries.h"
#include "analysis/rma_box.h"
#include "analysis/set_matching.h"
#include "report/pallet_report.h"
#include "report_rows.h"
#include "workbook/cell_value.h"
#include "workbook/column_detection.h"
#include "workbook/date_time.h"
#include "workbook/error.h"
#include "workbook/stock_index.h"
#include "workbook/table.h"
#include "workbook/text_form.h"
#include "workbook/xlsx_reader.h"

namespace {

// Aborts rather than throws, so the catch blocks of the entry point and of run() cannot swallow a
// failed check, and libFuzzer keeps the input as a crash.
[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz_analysis: %s\n", what.c_str());
    std::abort();
}

// Unlike assert, it also checks in builds with NDEBUG. The message is a plain pointer, so a check
// that holds builds no string.
void require(bool ok, const char* what) {
    if (!ok)
        fail(what);
}

const std::vector<std::string> kMainHeaders = {
    "Pallet",  "Artikelnr", "RMA Box", "Menge", "Unit", " Pallet No ", "Artikelomschrijving",
    "Format",  "No",        "A",       ".",     "_",    " ",           "Artikel RMA",
    "Column D"};
const std::vector<std::string> kStockHeaders = {
    "Artikel", "RMA", "Locatie", "Location", "Allocation", "Zone", "Plek", "Aantal", "Unit"};
// styled_cell draws from the first three only, so plain pallet names must stay in front. The text
// "7" can meet the number 7 in a column, and "STOCK" is the text check_entries expects on boxes
// from the stock pile.
const std::vector<std::string> kPallets = {"P1", "P2", "P3", "7", "", "STOCK", " P1"};
// The first three serve styled_cell. "AB|1" with box "1/2" and "AB" with box "1|1/2" would both
// become "AB|1|1/2" if a key were joined with a bar, so such a mix-up can come to light.
const std::vector<std::string> kArticles = {"A-1", "A-2", "100", "20", "AB|1", "AB", " A-1 ", ""};

std::string box_label(FuzzedDataProvider& in) {
    // About one label in 32 has a total from 995 to 1005, on both sides of 1000. The small ones
    // reach below 1 and can have a current number above the total, such as 6/5.
    const bool large = in.ConsumeIntegralInRange(0, 31) == 0;
    const int total =
        large ? in.ConsumeIntegralInRange(995, 1005) : in.ConsumeIntegralInRange(-1, 5);
    const int current =
        large ? in.ConsumeIntegralInRange(1, 1005) : in.ConsumeIntegralInRange(-1, 6);
    std::string label = std::to_string(current) + "/" + std::to_string(total);
    // For 2/3 the variants are "02/3", " 2/3" followed by a UTF-8 no-break space, "+2 / 3",
    // "2/3/3" and "2|2/3". Six draws in ten leave the label as it is.
    switch (in.ConsumeIntegralInRange(0, 9)) {
        case 0:
            return "0" + label;
        case 1:
            return " " + label + "\xC2\xA0";
        case 2:
            return "+" + std::to_string(current) + " / " + std::to_string(total);
        case 3:
            return label + "/" + std::to_string(total);
        case 4:
            return std::to_string(current) + "|" + label;
        default:
            return label;
    }
}

// Of ten draws three give a box label, one a pallet, two an article and the rest free bytes, which
// need not be valid UTF-8.
std::string some_text(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 9)) {
        case 0:
        case 1:
        case 2:
            return box_label(in);
        case 3:
            return kPallets[in.ConsumeIntegralInRange<std::size_t>(0, kPallets.size() - 1)];
        case 4:
        case 5:
            return kArticles[in.ConsumeIntegralInRange<std::size_t>(0, kArticles.size() - 1)];
        case 6:
            // One in 16 of these goes on to the long text. An Excel cell holds 32,767 characters;
            // with the three-byte euro sign in front that many characters take 32,769 bytes, so
            // counting bytes and counting characters give different cuts.
            if (in.ConsumeIntegralInRange(0, 15) != 0)
                return in.ConsumeRandomLengthString(64);
            // Longer than a spreadsheet cell holds, at times after a multi-byte character.
            return std::string(in.ConsumeIntegralInRange<std::size_t>(0, 1) == 0 ? "\xE2\x82\xAC"
                                                                                 : "x")
                .append(in.ConsumeIntegralInRange<std::size_t>(32700, 40000), 'y');
        default:
            return in.ConsumeRandomLengthString(24);
    }
}

yov::CellValue some_cell(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0:
            return {};
        case 1: {
            if (in.ConsumeBool())
                return yov::CellValue::number(in.ConsumeIntegralInRange(-3, 1003));
            // Arbitrary bits can be NaN or infinite. Those become an empty cell, so the number
            // cells made here are finite.
            const double x = in.ConsumeFloatingPoint<double>();
            return std::isfinite(x) ? yov::CellValue::number(x) : yov::CellValue();
        }
        case 2:
            // The range includes its upper end, so nextafter keeps the serial just below
            // kLastDateTimeSerial.
            return yov::CellValue::datetime(in.ConsumeFloatingPointInRange<double>(
                0, std::nextafter(yov::kLastDateTimeSerial, 0)));
        case 3:
            return yov::CellValue::boolean(in.ConsumeBool());
        default:
            return yov::CellValue::text(some_text(in));
    }
}

// How the cells of one column are made: anything, or mostly what a pallet, article or box
// column holds, so that articles form sets often enough to reach every case of set matching.
enum class column_style { any, pallet, article, box };

// Even a column with a style gets an arbitrary cell about once in 32, so odd values also turn up
// among rows that otherwise form sets.
yov::CellValue styled_cell(FuzzedDataProvider& in, column_style style, int set_size) {
    if (style == column_style::any || in.ConsumeIntegralInRange(0, 31) == 0)
        return some_cell(in);
    switch (style) {
        case column_style::pallet:
            switch (in.ConsumeIntegralInRange(0, 7)) {
                case 0:
                    return {};
                case 1:
                    // Numbers 6 to 8 stand beside pallet texts in the same column, so the order
                    // and equality of mixed kinds are exercised.
                    return yov::CellValue::number(in.ConsumeIntegralInRange(6, 8));
                default:
                    return yov::CellValue::text(
                        kPallets[in.ConsumeIntegralInRange<std::size_t>(0, 2)]);
            }
        case column_style::article:
            return yov::CellValue::text(kArticles[in.ConsumeIntegralInRange<std::size_t>(0, 2)]);
        // Only box gets here, because any has returned above.
        default:
            if (in.ConsumeIntegralInRange(0, 15) == 0)
                return yov::CellValue::text(box_label(in));
            // The current number stays within 1 and the set size, and one size serves the whole
            // table. With size 2 each such cell is box 1 or 2 of 2, so a few rows of an article
            // often complete a set.
            return yov::CellValue::text(
                yov::canonical_box(in.ConsumeIntegralInRange(1, set_size), set_size));
    }
}

// The styles run parallel to the headers, one for each column; picked_map uses the position of a
// style as a column index.
struct styled_table {
    yov::Table table;
    std::vector<column_style> styles;
};

styled_table some_table(FuzzedDataProvider& in, const std::vector<std::string>& names) {
    yov::Table table;
    table.sheet_name = "Sheet1";
    // At least one column, which the division by columns below and the last index in picked_map
    // depend on.
    const std::size_t columns = in.ConsumeIntegralInRange<std::size_t>(1, 6);
    std::unordered_set<std::string> seen;
    std::vector<column_style> styles;
    for (std::size_t c = 0; c < columns; ++c) {
        std::string header =
            in.ConsumeBool() ? names[in.ConsumeIntegralInRange<std::size_t>(0, names.size() - 1)]
                             : in.ConsumeRandomLengthString(12);
        // The suffix goes on the original text, so three headers "No" become "No", "No (2)" and
        // "No (3)". Headers must be unique because a column map names a column by its header.
        const std::string base = header;
        for (int n = 2; !seen.insert(header).second; ++n) {
            header = base + " (" + std::to_string(n) + ")";
        }
        table.headers.push_back(header);
        // The range 0 to 3 covers the four values of column_style and has to grow with them.
        styles.push_back(static_cast<column_style>(in.ConsumeIntegralInRange(0, 3)));
    }
    const int set_size = in.ConsumeIntegralInRange(1, 3);
    const std::size_t rows = in.ConsumeIntegralInRange<std::size_t>(0, in.ConsumeBool() ? 400 : 24);
    // Cells are stored row by row: with three columns, cell 7 is row 2, column 1, both counted
    // from 0. The loop ends early when the input is used up.
    for (std::size_t i = 0; i < rows * columns && in.remaining_bytes() > 0; ++i) {
        table.cells.push_back(styled_cell(in, styles[i % columns], set_size));
    }
    // The input can run out in the middle of a row. This makes the number of cells a multiple of
    // the column count again.
    table.cells.resize(table.row_count() * columns);
    return {std::move(table), std::move(styles)};
}

// A map of keys to columns picked by the input, mostly to the first column made for the key,
// for tables whose headers do not name their columns.
yov::ColumnMap picked_map(FuzzedDataProvider& in, const styled_table& t,
                          const std::vector<std::pair<std::string, column_style>>& keys) {
    yov::ColumnMap map;
    const std::size_t last = t.table.column_count() - 1;
    for (const auto& [key, style] : keys) {
        // This pick stands when no column has the wanted style, and otherwise in about one case in
        // four. Two keys may then share a column, which analysis has to bear as well.
        std::size_t column = in.ConsumeIntegralInRange<std::size_t>(0, last);
        const auto made = std::find(t.styles.begin(), t.styles.end(), style);
        if (made != t.styles.end() && in.ConsumeIntegralInRange(0, 3) != 0) {
            column = static_cast<std::size_t>(made - t.styles.begin());
        }
        map[key] = t.table.headers[column];
    }
    return map;
}

// Tests only that the keys are present, not that the headers they name exist.
bool has_keys(const yov::ColumnMap& map, const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        if (!map.contains(key))
            return false;
    }
    return true;
}

// Checks each entry by itself and against the one before it. It counts the entries that come from
// inventory rows, since boxes from the stock pile have no row in the main table.
void check_entries(const yov::PartEntries& entries, const yov::Table& main_table) {
    std::size_t inventory_entries = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const yov::part_entry e = entries[i];
        require(e.ColorCode == yov::color_of(e.Status), "color code follows the status");
        if (i > 0)
            require(entries[i - 1].Artikelnr <= e.Artikelnr, "articles in text order");
        require(e.Artikelnr == yov::trim(e.Artikelnr), "article text is trimmed");
        const auto box = yov::parse_rma_box(e.RMABox);
        require(box.has_value(), "every entry has a valid box");
        // A single part needs only a total of 1 and may keep its label as written; boxes of larger
        // sets must be in canonical form.
        if (e.Status == yov::StatusValue::SINGLE_PART) {
            require(box->total == 1, "a single part has total 1");
        } else {
            require(e.RMABox == yov::canonical_box(box->current, box->total),
                    "a set box is canonical");
        }
        const bool from_stock = e.Status == yov::StatusValue::NEEDED_FROM_STOCK;
        // Comparing the two flags checks both directions: a stock entry must have a location, and
        // any other entry must have none.
        require(from_stock == e.Location.has_value(), "a location only on stock entries");
        if (from_stock) {
            require(e.Pallet == yov::CellValue::text("STOCK"), "stock entries lie on STOCK");
        } else {
            ++inventory_entries;
        }
        // Otherwise an empty text and an empty cell would count as two different pallets.
        require(!(e.Pallet.is_text() && e.Pallet.as_text().empty()),
                "the empty pallet is carried as the empty cell");
        // A note requires the incomplete status, but an incomplete entry without a note passes.
        if (e.Notes) {
            require(e.Status == yov::StatusValue::INCOMPLETE_SET, "a note only on a red entry");
            require(e.Notes->find("Missing:") != std::string::npos, "the note names the missing");
        }
    }
    require(inventory_entries <= main_table.row_count(), "at most one entry per row");
}

// Every row is in an entry or among the skipped rows, which stand in sheet order with a reason.
void check_skipped(const std::vector<yov::SkippedRow>& skipped, const yov::PartEntries& entries,
                   const yov::Table& main_table) {
    std::size_t inventory_entries = 0;
    // Adds 1 for each entry that stems from a row. With 10 rows, 7 such entries and 2 from stock,
    // exactly 3 rows must have been skipped.
    for (const yov::part_entry& e : entries)
        inventory_entries += e.Status != yov::StatusValue::NEEDED_FROM_STOCK;
    require(inventory_entries + skipped.size() == main_table.row_count(),
            "every row is reported or skipped");
    for (std::size_t i = 0; i < skipped.size(); ++i) {
        require(!skipped[i].Reason.empty(), "a skipped row has a reason");
        require(skipped[i].row < main_table.row_count(), "a skipped row is a row of the table");
        // Strictly rising row numbers also rule out a row that is skipped twice.
        if (i > 0)
            require(skipped[i - 1].row < skipped[i].row, "skipped rows in sheet order");
    }
}

// Each carried box is an entry of a set split over pallets or completed from stock, carried once,
// to another pallet of its article; each box from stock is a NEEDED_FROM_STOCK entry, all of them
// in order, going to a pallet of its article or to none.
void check_work_lists(const yov::WorkLists& lists, const yov::PartEntries& entries) {
    // Collects the pairs of article and pallet once, so that testing a target below is a lookup
    // and not a scan of the entries.
    std::set<std::pair<std::uint32_t, std::uint32_t>> article_pallets;
    for (std::size_t i = 0; i < entries.size(); ++i)
        article_pallets.emplace(entries.ids(i).article, entries.ids(i).pallet);
    const auto article_has = [&](std::uint32_t entry, std::uint32_t target) {
        return article_pallets.contains({entries.ids(entry).article, target});
    };
    std::vector<bool> carried(entries.size(), false);
    std::uint32_t article = 0;
    for (const yov::WorkLists::Line& line : lists.moves) {
        // Must come first: the entry index is used below for ids() and for the carried flags.
        require(line.entry < entries.size(), "a move names an entry");
        const yov::StatusValue status = entries.ids(line.entry).status;
        require(status == yov::StatusValue::COMPLETE_SET_SPLIT_PALLETS ||
                    status == yov::StatusValue::COMPLETABLE_WITH_STOCK,
                "only yellow and orange boxes are carried");
        require(!carried[line.entry], "a box is carried once");
        carried[line.entry] = true;
        require(entries.ids(line.entry).article >= article, "moves in article order");
        article = entries.ids(line.entry).article;
        // The target is checked against the pallet count before it is looked up or passed to
        // pallet().
        require(line.target < entries.pallet_count() && article_has(line.entry, line.target),
                "a box is carried to a pallet of its article");
        // Compares the pallet values rather than their ids, so two ids for one value would fail
        // here as well.
        require(entries.pallet(line.target) != entries[line.entry].Pallet,
                "a box is carried to another pallet");
    }
    // Walks the entries and the lines together. If entries 4 and 9 come from stock, the first line
    // must name 4 and the second 9; a line that is left out, repeated or out of order fails.
    std::size_t next = 0;
    for (const yov::WorkLists::Line& line : lists.from_stock) {
        while (next < entries.size() &&
               entries.ids(next).status != yov::StatusValue::NEEDED_FROM_STOCK)
            ++next;
        require(line.entry == next, "every box from stock, in order");
        require(line.target == yov::WorkLists::kNoTarget || article_has(line.entry, line.target),
                "a box from stock goes to a pallet of its article");
        ++next;
    }
    // Looks through what follows the last line. A stock entry without a line stops the loop early,
    // and the check below fails.
    while (next < entries.size() && entries.ids(next).status != yov::StatusValue::NEEDED_FROM_STOCK)
        ++next;
    require(next == entries.size(), "every box from stock is fetched");
}

// Rank of the cell kinds in report order: numbers, dates, booleans, texts, and empty pallets last.
// Together with report_before it states the order separately from the report code, so a change of
// order there needs one here too.
int pallet_rank(const yov::CellValue& v) {
    switch (v.kind()) {
        case yov::CellValue::Kind::number:
            return 0;
        case yov::CellValue::Kind::datetime:
            return 1;
        case yov::CellValue::Kind::boolean:
            return 2;
        case yov::CellValue::Kind::text:
            return 3;
        case yov::CellValue::Kind::empty:
            return 4;
    }
    return 5;
}

// Whether b belongs strictly before a in report order.
bool report_before(const yov::part_entry& b, const yov::part_entry& a) {
    // Values are compared only within one kind. A switch case that finds equal pallets breaks out,
    // and the article and then the box number decide.
    const int rb = pallet_rank(b.Pallet);
    const int ra = pallet_rank(a.Pallet);
    if (rb != ra)
        return rb < ra;
    switch (b.Pallet.kind()) {
        case yov::CellValue::Kind::number:
            if (b.Pallet.as_number() != a.Pallet.as_number()) {
                return b.Pallet.as_number() < a.Pallet.as_number();
            }
            break;
        case yov::CellValue::Kind::datetime:
            if (b.Pallet.as_datetime_serial() != a.Pallet.as_datetime_serial()) {
                return b.Pallet.as_datetime_serial() < a.Pallet.as_datetime_serial();
            }
            break;
        case yov::CellValue::Kind::boolean:
            // The values differ here, so b comes first exactly when it is false.
            if (b.Pallet.as_boolean() != a.Pallet.as_boolean())
                return !b.Pallet.as_boolean();
            break;
        case yov::CellValue::Kind::text:
            if (b.Pallet.as_text() != a.Pallet.as_text()) {
                return b.Pallet.as_text() < a.Pallet.as_text();
            }
            break;
        case yov::CellValue::Kind::empty:
            break;
    }
    if (b.Artikelnr != a.Artikelnr)
        return b.Artikelnr < a.Artikelnr;
    // Rows equal in every key give false both ways, so they may stand in either order.
    return yov::extract_rma_number(b.RMABox) < yov::extract_rma_number(a.RMABox);
}

// Checks the number of rows, the order of neighbours, and that each extra column is filled on the
// rows it belongs to and empty on the others.
void check_rows(const yov::ReportRows& rows, const yov::PartEntries& entries) {
    std::size_t expected = 0;
    for (const yov::part_entry& e : entries) {
        expected += e.Status != yov::StatusValue::NEEDED_FROM_STOCK;
    }
    require(rows.size() == expected, "one report row per inventory entry");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const yov::part_entry row = rows.entry(i);
        if (i > 0)
            require(!report_before(row, rows.entry(i - 1)), "report rows in report order");
        require(row.Status != yov::StatusValue::NEEDED_FROM_STOCK, "no row for a stock box");
        // The color test and empty() must differ: a yellow row needs a list that is not empty, and
        // a row of another color needs an empty one. The next two checks work the same way.
        require((row.ColorCode == yov::ColorValue::YELLOW) != rows.find_other_parts(i).empty(),
                "other pallets listed exactly on yellow rows");
        require((row.Status == yov::StatusValue::COMPLETABLE_WITH_STOCK) !=
                    rows.get_from_stock(i).empty(),
                "stock locations listed exactly on orange rows");
        require(
            (row.ColorCode == yov::ColorValue::RED && row.Notes) != rows.problem_info(i).empty(),
            "problem info exactly on red rows with a note");
    }
}

// Writes the report, with its sheets of skipped rows and work lists, into a folder of this
// process, reads it back and removes it.
void check_report_file(const yov::PartEntries& entries, const std::vector<yov::SkippedRow>& skipped,
                       const yov::WorkLists& work_lists, std::size_t row_count) {
    // Created once per process. The process id in the name keeps fuzzers that run side by side out
    // of each other's folder.
    static const std::filesystem::path folder = [] {
        auto path =
            std::filesystem::temp_directory_path() / ("fuzz-analysis-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    // Catch the messages of the report, which are shown only if it fails.
    std::ostringstream out;
    std::ostringstream err;
    const auto written = yov::create_pallet_report(entries, skipped, work_lists, folder.string(),
                                                   out, err, yov::no_progress());
    // Entries from stock produce no report row, so the number of rows decides here and not the
    // number of entries.
    if (row_count == 0) {
        require(!written.has_value(), "no report without rows");
    } else {
        if (!written)
            fail("the report failed: " + out.str() + err.str());
        const yov::Table back = yov::read_excel_file(*written);
        require(back.column_count() == 7, "the report has seven columns");
        require(back.row_count() == row_count, "the report has one row per report row");
        const yov::ReportRows rows(entries);
        for (std::size_t i = 0; i < rows.size() && i < back.row_count(); ++i) {
            const yov::CellValue& pallet = rows.entry(i).Pallet;
            const yov::CellView read = back.at(i, 0);
            // Only number and boolean pallets are compared with what was read; texts, dates and
            // empty cells are not.
            if (pallet.kind() == yov::CellValue::Kind::number && std::isfinite(pallet.as_number()))
                require(read.kind() == yov::CellValue::Kind::number &&
                            read.as_number() == pallet.as_number(),
                        "number pallets read back exactly");
            if (pallet.kind() == yov::CellValue::Kind::boolean)
                require(read == pallet, "boolean pallets read back as written");
        }
    }
    // With an error code, failing to open the folder or remove a file does not throw and so is not
    // taken for a finding. The folder itself stays, because later calls reuse it.
    std::error_code ec;
    for (const auto& file : std::filesystem::directory_iterator(folder, ec)) {
        std::filesystem::remove(file.path(), ec);
    }
}

// The keys that has_keys demands. run() also draws an index from 0 to 2 into this list, so its
// length matters there.
const std::vector<std::string> kMainKeys = {"pallet", "artikelnr", "rma_box"};
// The location is not required, so a detected map without it is still used.
const std::vector<std::string> kStockKeys = {"artikelnr", "rma_box"};

// The bytes of a table, taken apart from the rest of the input: a table uses up what it is
// given, and the choices after it need bytes of their own.
std::vector<std::uint8_t> table_bytes(FuzzedDataProvider& in) {
    // The length is drawn first and can be anything from nothing to all that is left, so either
    // table may end up without bytes.
    return in.ConsumeBytes<std::uint8_t>(
        in.ConsumeIntegralInRange<std::size_t>(0, in.remaining_bytes()));
}

// The order of the draws decides what a stored input means; moving or adding one makes existing
// inputs stand for other tables and choices.
void run(FuzzedDataProvider& in) {
    const auto main_bytes = table_bytes(in);
    const auto stock_bytes = table_bytes(in);
    // The provider keeps a pointer and does not copy, so the byte vectors must live as long as it
    // is read from.
    FuzzedDataProvider main_in(main_bytes.data(), main_bytes.size());
    FuzzedDataProvider stock_in(stock_bytes.data(), stock_bytes.size());
    const styled_table main = some_table(main_in, kMainHeaders);
    const styled_table stock_pile = some_table(stock_in, kStockHeaders);
    const yov::Table& main_table = main.table;
    const yov::Table& stock_table = stock_pile.table;
    std::ostringstream out;

    yov::ColumnMap stock_map = yov::detect_column_names(stock_table, "stock", out);
    // A detected map is used only if it has the required keys, and even then only about half the
    // time. Otherwise columns are picked, so set matching is reached with meaningless headers too.
    if (!has_keys(stock_map, kStockKeys) || in.ConsumeBool()) {
        stock_map = picked_map(in, stock_pile,
                               {{"artikelnr", column_style::article},
                                {"rma_box", column_style::box},
                                {"locatie", column_style::pallet}});
    }
    const yov::StockData stock = yov::load_stock_data(stock_table, stock_map, out);
    require(stock.size() <= stock_table.row_count(), "at most one stock entry per row");

    yov::ColumnMap map = yov::detect_column_names(main_table, "main", out);
    if (!has_keys(map, kMainKeys) || in.ConsumeBool()) {
        map = picked_map(in, main,
                         {{"pallet", column_style::pallet},
                          {"artikelnr", column_style::article},
                          {"rma_box", column_style::box}});
    }

    // About one input in eight also tries a map that lacks a required key or names a column that
    // is not there; both must end in yov::Error.
    if (in.ConsumeIntegralInRange(0, 7) == 0) {
        yov::ColumnMap broken = map;
        if (in.ConsumeBool()) {
            broken.erase(kMainKeys[in.ConsumeIntegralInRange<std::size_t>(0, 2)]);
        } else {
            // These 15 bytes cannot equal a header: random ones have at most 12, and a suffix for
            // duplicates ends in a parenthesis.
            broken[kMainKeys[in.ConsumeIntegralInRange<std::size_t>(0, 2)]] = "\x01no such column";
        }
        try {
            static_cast<void>(yov::analyze_parts(main_table, stock, broken));
            // Reached only if nothing was thrown. An exception of another type passes the catch
            // below and is reported by the entry point.
            fail("set matching accepted a column map without its columns");
        } catch (const yov::Error&) {
        }
    }

    std::vector<yov::SkippedRow> skipped;
    yov::WorkLists work_lists;
    // This overload also fills the skipped rows and the work lists, which are then checked against
    // the entries of the same call.
    const auto entries =
        yov::analyze_parts(main_table, stock, map, yov::no_progress(), skipped, work_lists);
    check_entries(entries, main_table);
    check_skipped(skipped, entries, main_table);
    check_work_lists(work_lists, entries);
    const yov::ReportRows rows(entries);
    check_rows(rows, entries);
    // Writing and reading a workbook is slow beside the checks in memory, so about one input in 32
    // does it. A provider without bytes returns the lowest value, so inputs that are used up by
    // now take this branch as well.
    if (!entries.empty() && in.ConsumeIntegralInRange(0, 31) == 0) {
        check_report_file(entries, skipped, work_lists, rows.size());
    }
}

}  // namespace

// Called by libFuzzer for each input. An exception that gets out of run() is a failure, whatever
// its type, since table content alone must not cause one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    try {
        run(in);
    } catch (const std::exception& e) {
        fail(std::string("exception escaped: ") + e.what());
    } catch (...) {
        fail("an exception of no standard type escaped");
    }
    // Zero lets libFuzzer add the input to its corpus.
    return 0;
}
