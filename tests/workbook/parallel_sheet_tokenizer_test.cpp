/*
 * Compares a sheet reader that cuts the XML into pieces for several threads with a plain expat
 * reading of the same bytes. A part is fed in small steps until the tokenizer wants no more, and
 * the outcome, the cells and the number of pieces are recorded. Generated sheets mix cell kinds,
 * repeated positions and rows without numbers, so that a wrong cut would show in the table.
 * Further cases cover markup that rules out cutting, limits, a wrong root element, and progress
 * and stopping through the file reader.
 */
#include "parallel_sheet_tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader_packages.h"
#include "sheet_xml_readings.h"
#include "test_files.h"
#include "workbook/xlsx_reader.h"

namespace yov {
namespace {

using test::SheetContext;
using test::shown;
using test::with_expat;

struct Reading {
    PiecesOutcome outcome;
    std::string table;  // when the outcome is cells
    std::size_t pieces = 0;
};

// The part fed in feed-byte steps to a tokenizer cutting pieces of piece_bytes for 3 threads.
Reading in_pieces(const std::string& xml, std::size_t piece_bytes, std::size_t feed_bytes,
                  const SheetContext& context = SheetContext()) {
    const WorkbookContext workbook = context.workbook();
    ParallelSheetTokenizer tokenizer(workbook, context.limits, no_progress(), piece_bytes, 3);
    for (std::size_t at = 0; at < xml.size(); at += feed_bytes) {
        // A false return means further input is of no use; finish is still called, as it is what
        // tells the outcome.
        if (!tokenizer.feed(std::string_view(xml).substr(at, feed_bytes)))
            break;
    }
    // Braced initialisers run from left to right, so finish comes before the count of pieces is
    // asked for.
    Reading reading{tokenizer.finish(), {}, tokenizer.pieces_cut()};
    if (reading.outcome == PiecesOutcome::cells)
        reading.table = shown(std::move(tokenizer).take_cells());
    return reading;
}

// Rows of every kind of cell, the same position given twice far apart, rows without r after
// rows with one, and merged ranges behind sheetData.
std::string mixed_rows(int count) {
    std::string rows = R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>)"
                       R"(<c r="C1" t="inlineStr"><is><t>c</t></is></c></row>)";
    for (int r = 2; r <= count; ++r) {
        const std::string n = std::to_string(r);
        // Every seventh row has no numbers at all, so where it lands depends on the row before it:
        // after row 6 it is row 7.
        if (r % 7 == 0) {
            rows += "<row><c><v>" + n + "</v></c><c t=\"inlineStr\"><is><t>x" + n +
                    "</t></is></c></row>";
            continue;
        }
        rows += "<row r=\"" + n + "\" spans=\"1:3\"><c r=\"A" + n + "\"><v>" + n +
                ".5</v></c><c r=\"B" + n + "\" t=\"inlineStr\"><is><t>t&amp;" + n +
                "</t></is></c><c r=\"C" + n + "\" s=\"1\"><v>4500" + n + "</v></c></row>\n";
    }
    // Goes back to row 3 and gives B3 a second time, now as a boolean, in a place likely to fall
    // into another piece.
    rows += R"(<row r="3"><c r="B3" t="b"><v>1</v></c></row>)";
    return rows;
}

// The same block of rows stands twice with inside between them, so each position in the first half
// is given again in the second, and whatever inside holds has rows on both sides.
std::string mixed_sheet(int count, const std::string& inside = "") {
    return "<?xml version=\"1.0\"?><worksheet xmlns=\"" + std::string(test::kMainNs) +
           "\"><dimension ref=\"A1\"/><sheetData>" + mixed_rows(count / 2) + inside +
           mixed_rows(count / 2) + "</sheetData><mergeCells><mergeCell ref=\"A4:B5\"/>" +
           "</mergeCells></worksheet>";
}

TEST(ParallelSheetTokenizer, ReadsInPiecesWhatExpatReads) {
    const std::string xml = mixed_sheet(120);
    const std::string expected = with_expat(xml);
    // A piece size of 1 byte asks for a cut wherever one is allowed, and 5-byte feeds split tags
    // between calls. The table must not depend on either.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{97}, std::size_t{1000}}) {
        for (const std::size_t feed : {std::size_t{5}, std::size_t{333}, xml.size()}) {
            const Reading reading = in_pieces(xml, piece, feed);
            ASSERT_EQ(reading.outcome, PiecesOutcome::cells) << piece << "/" << feed;
            // More pieces than the 3 threads proves that the cutting took place; an uncut reading
            // could give the same cells.
            EXPECT_GT(reading.pieces, 3U) << piece << "/" << feed;
            EXPECT_EQ(reading.table, expected) << piece << "/" << feed;
        }
    }
}

// Where the state a piece begins in is not known for sure, the part is read whole (or the
// tokenizer gives up on it, as one tokenizer would); read whole, it gives what expat gives.
TEST(ParallelSheetTokenizer, CutsOnlyWhereAPieceBeginsAsOneTokenizerWouldStand) {
    const std::string main_ns = test::kMainNs;
    const std::string rows = mixed_rows(20);
    struct Case {
        const char* what;
        std::string xml;
        PiecesOutcome outcome;
    };
    // Seven cases put the odd markup between two blocks of 21 rows each, so plain rows that invite
    // cuts stand before and after it. The last two succeed with no cut at all, as their row
    // elements have a prefix or no r.
    const Case cases[] = {
        {"a cut inside a comment",
         mixed_sheet(40, "<!-- <row r=\"90\"><c r=\"A90\"><v>9</v></c></row> -->"),
         PiecesOutcome::whole},
        {"a cut inside an instruction", mixed_sheet(40, "<?pi <row r=\"90\"/> ?>"),
         PiecesOutcome::whole},
        {"sheetData closed and opened again between rows",
         mixed_sheet(40, "</sheetData><sheetData>"), PiecesOutcome::whole},
        {"a sheetData inside a row", mixed_sheet(40, "<row r=\"80\"><sheetData/></row>"),
         PiecesOutcome::whole},
        {"a row in another namespace holding cells placed by the rows before",
         mixed_sheet(
             40, "<row r=\"80\" xmlns=\"urn:x\"><c xmlns=\"" + main_ns + "\"><v>8</v></c></row>"),
         PiecesOutcome::whole},
        {"a piece that gives up",
         mixed_sheet(40,
                     "<row r=\"80\"><c r=\"A80\" t=\"str\"><v>"
                     "<![CDATA[x]]></v></c></row>"),
         PiecesOutcome::gave_up},
        {"a bad cell reference in a later piece",
         mixed_sheet(40, "<row r=\"80\"><c r=\"A0\"><v>1</v></c></row>"), PiecesOutcome::gave_up},
        {"prefixed row elements",
         "<x:worksheet xmlns:x=\"" + main_ns + "\"><x:sheetData>" +
             R"(<x:row r="1"><x:c r="A1"><x:v>1</x:v></x:c></x:row>)"
             R"(<x:row r="2"><x:c r="A2"><x:v>2</x:v></x:c></x:row>)"
             "</x:sheetData></x:worksheet>",
         PiecesOutcome::cells},
        {"rows without r",
         test::worksheet_xml("<row><c><v>1</v></c></row><row><c><v>2</v>"
                             "</c></row><row><c><v>3</v></c></row>"),
         PiecesOutcome::cells},
    };
    for (const Case& c : cases) {
        const Reading reading = in_pieces(c.xml, 1, 64);
        ASSERT_EQ(reading.outcome, c.outcome) << c.what;
        // Only this outcome has a table to compare, and here it must come about without a single
        // cut.
        if (reading.outcome == PiecesOutcome::cells) {
            EXPECT_EQ(reading.pieces, 0U) << c.what;
            EXPECT_EQ(reading.table, with_expat(c.xml)) << c.what;
        }
    }
}

// A limit that the part's pieces pass one by one but not together: one tokenizer would have
// given up at it, and expat gives its message.
TEST(ParallelSheetTokenizer, GivesUpOnALimitHitInALaterPiece) {
    const std::string xml = mixed_sheet(120);
    SheetContext cells;
    // The two halves hold 173 cells each, 346 in all, so the limit of 200 falls in the second
    // half, while a 200-byte piece holds only a few.
    cells.limits.table_cells = 200;
    SheetContext texts;
    // Counted on top of what the shared strings already take, so the 600 bytes are left for the
    // text in the sheet itself.
    texts.limits.text_bytes = texts.strings.bytes() + 600;
    SheetContext merged;
    merged.limits.merged_ranges = 0;
    for (const SheetContext* context : {&cells, &texts, &merged}) {
        EXPECT_EQ(in_pieces(xml, 200, 64, *context).outcome, PiecesOutcome::gave_up);
        EXPECT_EQ(with_expat(xml, *context).rfind("error: The worksheet", 0), 0U)
            << with_expat(xml, *context);
    }
}

TEST(ParallelSheetTokenizer, ARootThatIsNoWorksheetIsToldAsBefore) {
    const std::string xml = "<chartsheet xmlns=\"" + std::string(test::kMainNs) + "\"/>";
    SheetContext context;
    const WorkbookContext workbook = context.workbook();
    ParallelSheetTokenizer tokenizer(workbook, context.limits, no_progress(), 1, 3);
    // The block holds both calls because either of them may be the one that throws.
    EXPECT_THROW(
        {
            tokenizer.feed(xml);
            tokenizer.finish();
        },
        NotAWorksheet);
}

// A sheet large enough to be read in pieces by the reader: its progress rises from 0 and
// never falls, and a stop is honoured at the first report after it was asked for.
TEST(ParallelSheetTokenizer, TheReaderReportsProgressAndStopsInPieces) {
    struct Recording final : Progress {
        void advance(std::uint64_t done, std::uint64_t) override { seen.push_back(done); }
        bool stop_requested() const override {
            // Reports count as they come in: with stop_after at 3 the answer turns true after the
            // third, and 0 means no stop.
            return stop_after != 0 && seen.size() >= stop_after;
        }
        std::vector<std::uint64_t> seen;
        std::size_t stop_after = 0;
    };
    test::TempDir dir;
    std::string rows = R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)";
    for (int r = 2; r <= 150000; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c></row>";
    }
    const std::string path = dir.file("big.xlsx");
    test::write_zip(path, test::single_sheet(rows, test::shared_strings_xml("<si><t>h</t></si>")));

    Recording whole;
    const Table table = read_excel_file(path, whole);
    // Row 1 became the header, so 150000 sheet rows leave 149999.
    ASSERT_EQ(table.row_count(), 149999U);
    EXPECT_EQ(table.row_numbers.back(), 150000U);
    EXPECT_EQ(table.at(table.row_count() - 1, 0).as_number(), 150000.0);
    // More than four reports are needed so that a stop after the third comes while the work is
    // still going on.
    ASSERT_GT(whole.seen.size(), 4U);
    for (std::size_t i = 1; i < whole.seen.size(); ++i)
        EXPECT_LE(whole.seen[i - 1], whole.seen[i]) << i;

    Recording stopped;
    stopped.stop_after = 3;
    EXPECT_THROW(read_excel_file(path, stopped), Stopped);
    // No fourth report may follow the one after which the stop was asked for.
    EXPECT_EQ(stopped.seen.size(), 3U);
}

}  // namespace
}  // namespace yov
