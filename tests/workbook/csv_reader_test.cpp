/*
 * Writes CSV byte strings to a temporary directory, reads them with read_excel_file and checks the
 * Table or the error text that comes back. One helper does the write and the read, and a second
 * wraps it to turn a thrown Error into a string, so a case needs just bytes in and a result out.
 * Expected cells use the notation of shown_rows, "t:" before a text and "-" for an empty cell. The
 * large inputs check what depends on reading piece by piece: the choice of encoding, the progress
 * reports and stopping early.
 */
#include "csv_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "reader_packages.h"
#include "test_files.h"
#include "workbook/column_detection.h"
#include "workbook/error.h"
#include "workbook/xlsx_reader.h"

namespace yov {
namespace {

using namespace std::string_literals;
using test::shown_rows;
using test::T;
using Rows = std::vector<std::vector<std::string>>;
using Headers = std::vector<std::string>;
using Lines = std::vector<std::uint32_t>;

// GoogleTest builds a new fixture object for each test, so no directory object is shared between
// tests. The cases within one test do share it.
class CsvReaderTest : public ::testing::Test {
  protected:
    // The name matters twice: its extension lets the reader take the bytes as delimited text, and
    // the file name comes back as the sheet name and in the "is empty" messages. Calls with the
    // same name write to the same path, so a loop over cases reads one case at a time.
    Table read_text(const std::string& bytes, const std::string& name = "inventory.csv",
                    const ReaderLimits& limits = ReaderLimits{}) {
        const std::string path = dir_.file(name);
        test::write_bytes(path, bytes);
        return read_excel_file(path, limits);
    }
    // Catches Error and nothing unrelated to it, so another kind of exception fails the test by
    // itself. The fixed text for a successful read makes a missing refusal show up as a plain
    // string mismatch.
    std::string failure_of(const std::string& bytes, const std::string& name = "inventory.csv",
                           const ReaderLimits& limits = ReaderLimits{}) {
        try {
            read_text(bytes, name, limits);
        } catch (const Error& error) {
            return error.what();
        }
        return "(read without failure)";
    }

    test::TempDir dir_;
};

struct TextCase {
    const char* what;
    std::string bytes;
    Headers headers;
    Rows rows;
    Lines row_numbers;
    std::uint32_t header_row_number = 1;
    std::uint32_t first_column = 0;
};

TEST_F(CsvReaderTest, TablesOfDelimitedTexts) {
    // Generated header names follow the column in the file, not the place in the table: with ";a"
    // as the header, the first column is empty and dropped, "a" is column B, and the unnamed ones
    // after it are "Column C" and "Column D". Literals such as "\xDF" "e" are split because a hex
    // escape takes in every hex digit that follows; joined, the "e" would become part of the
    // escape.
    const TextCase cases[] = {
        {"semicolons and CRLF",
         "Pallet;Artikelnr;RMA Box\r\nP1;10-2001;1/3\r\nP2;10-2002;2/3\r\n",
         {"Pallet", "Artikelnr", "RMA Box"},
         {{"t:P1", "t:10-2001", "t:1/3"}, {"t:P2", "t:10-2002", "t:2/3"}},
         {2, 3}},
        {"commas and LF", "a,b\n1,2\n", {"a", "b"}, {{"t:1", "t:2"}}, {2}},
        {"tabs and CR only",
         "a\tb\r1\t2\r3\t4",
         {"a", "b"},
         {{"t:1", "t:2"}, {"t:3", "t:4"}},
         {2, 3}},
        {"the most frequent delimiter wins",
         "a,b,c;d\n1,2,3;4\n",
         {"a", "b", "c;d"},
         {{"t:1", "t:2", "t:3;4"}},
         {2}},
        {"a tie goes to the semicolon", "a;b,c\n1;2,3\n", {"a", "b,c"}, {{"t:1", "t:2,3"}}, {2}},
        {"a tie goes to the comma before the tab",
         "a\tb,c\n1\t2,3\n",
         {"a\tb", "c"},
         {{"t:1\t2", "t:3"}},
         {2}},
        {"delimiters in quotes are not counted",
         "\"a;b;c\",d\n1,2\n",
         {"a;b;c", "d"},
         {{"t:1", "t:2"}},
         {2}},
        {"the first non-empty line decides",
         "\n\na;b\n1;2,3\n",
         {"a", "b"},
         {{"t:1", "t:2,3"}},
         {4},
         3},
        {"a title line without delimiters leaves the choice to the next lines",
         "Inventur 2024\n\n\"Lager, Nord\"\nPallet;Artikel,Nr;RMA\nP1;A;1/1\n",
         {"Inventur 2024", "Column B", "Column C"},
         {{"t:Lager, Nord", "-", "-"},
          {"t:Pallet", "t:Artikel,Nr", "t:RMA"},
          {"t:P1", "t:A", "t:1/1"}},
         {3, 4, 5}},
        {"no delimiter: one column",
         "Artikel nr\nA 1\n\"x;y\"\n",
         {"Artikel nr"},
         {{"t:A 1"}, {"t:x;y"}},
         {2, 3}},
        {"quotes",
         "h1;h2;h3;h4\n\"a;b\";\"say \"\"hi\"\"\";\"ab\"cd;x\"y\n",
         {"h1", "h2", "h3", "h4"},
         {{"t:a;b", "t:say \"hi\"", "t:abcd", "t:x\"y"}},
         {2}},
        {"an empty quoted field is an empty cell",
         "a;b\n\"\";1\n",
         {"a", "b"},
         {{"-", "t:1"}},
         {2}},
        {"line breaks in quotes are kept and rows keep their lines",
         "a;b\n\"1\r\n2\";\"x\ry\nz\"\nlast;row\n",
         {"a", "b"},
         {{"t:1\r\n2", "t:x\ry\nz"}, {"t:last", "t:row"}},
         {2, 6}},
        {"a byte order mark is skipped",
         "\xEF\xBB\xBFPallet;Box\nP1;1/1\n",
         {"Pallet", "Box"},
         {{"t:P1", "t:1/1"}},
         {2}},
        {"UTF-8 stays as it is",
         "Gr\xC3\xB6\xC3\x9F"
         "e;\xE2\x82\xAC\nx;y\n",
         {"Gr\xC3\xB6\xC3\x9F"
          "e",
          "\xE2\x82\xAC"},
         {{"t:x", "t:y"}},
         {2}},
        {"Windows-1252 is turned into UTF-8",
         "Gr\xF6\xDF"
         "e;\x80\nM\xFC"
         "ller;\x9D\n",
         {"Gr\xC3\xB6\xC3\x9F"
          "e",
          "\xE2\x82\xAC"},
         {{"t:M\xC3\xBCller", "t:\xC2\x9D"}},
         {2}},
        {"trailing delimiters add no column",
         "a;b;\n1;2;\n3;;\n",
         {"a", "b"},
         {{"t:1", "t:2"}, {"t:3", "-"}},
         {2, 3}},
        {"ragged rows",
         "a;b\n1\n1;2;3\n",
         {"a", "b", "Column C"},
         {{"t:1", "-", "-"}, {"t:1", "t:2", "t:3"}},
         {2, 3}},
        {"rows of every width",
         "a;b;c\n1\n2;3\n4;5;6\n7;;8\n;9\n",
         {"a", "b", "c"},
         {{"t:1", "-", "-"},
          {"t:2", "t:3", "-"},
          {"t:4", "t:5", "t:6"},
          {"t:7", "-", "t:8"},
          {"-", "t:9", "-"}},
         {2, 3, 4, 5, 6}},
        {"rows of every width right of an empty column",
         ";a\n;;b\n;1;2;3\n;4\n",
         {"a", "Column C", "Column D"},
         {{"-", "t:b", "-"}, {"t:1", "t:2", "t:3"}, {"t:4", "-", "-"}},
         {2, 3, 4},
         1,
         1},
        {"blank lines and empty records are left out",
         "a;b\n\n;\n1;2\r\n\r\n",
         {"a", "b"},
         {{"t:1", "t:2"}},
         {4}},
        {"empty and repeated headers",
         "x;;x\n1;2;3\n",
         {"x", "Column B", "x (2)"},
         {{"t:1", "t:2", "t:3"}},
         {2}},
        {"a column empty everywhere on the left",
         ";a;b\n;1;2\n",
         {"a", "b"},
         {{"t:1", "t:2"}},
         {2},
         1,
         1},
        {"nothing is converted or trimmed",
         "Artikelnr;RMA Box;n;when;ok\n00123; 1/3 ;1e5;2024-01-31;TRUE\n",
         {"Artikelnr", "RMA Box", "n", "when", "ok"},
         {{"t:00123", "t: 1/3 ", "t:1e5", "t:2024-01-31", "t:TRUE"}},
         {2}},
        {"a space is a value", "a\n \n", {"a"}, {{"t: "}}, {2}},
        {"a quote that does not begin a field is a character",
         "a;b\n x \"y\";\"\"\"\"\n",
         {"a", "b"},
         {{"t: x \"y\"", "t:\""}},
         {2}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Table table = read_text(c.bytes);
        // Delimited text has no sheet of its own, so the file name stands in for it.
        EXPECT_EQ(table.sheet_name, "inventory.csv");
        EXPECT_EQ(table.headers, c.headers);
        EXPECT_EQ(shown_rows(table), c.rows);
        EXPECT_EQ(table.row_numbers, c.row_numbers);
        EXPECT_EQ(table.header_row_number, c.header_row_number);
        EXPECT_EQ(table.first_column, c.first_column);
    }
}

// Pins both sides of the search limit. With no delimiter found, a whole line becomes one field, so
// the column count tells whether "a;b" was still looked at.
TEST_F(CsvReaderTest, TheDelimiterIsLookedForInTheLinesThatMayBeTheHeader) {
    std::string lines;
    for (int i = 0; i < 20; ++i)
        lines += "title\n\n";
    EXPECT_EQ(read_text(lines + "a;b\n1;2\n").column_count(), 2u);
    EXPECT_EQ(read_text(lines + "title\na;b\n1;2\n").column_count(), 1u);
}

// Reading alone keeps the first non-empty line as the header, as the title case of the test above
// shows. Here detect_columns runs on that table, and the expectations describe the table
// afterwards.
TEST_F(CsvReaderTest, TitleLinesAboveTheHeaderArePassedOverByDetection) {
    struct Case {
        const char* what;
        std::string bytes;
        Headers headers;
        Rows rows;
        Lines row_numbers;
        std::uint32_t header_row_number;
        std::uint32_t first_column;
        std::string pallet_header;  // empty: not detected
    };
    const Case cases[] = {
        {"a title without delimiters and a blank line",
         "Lagerbestand KW 12\r\n\r\nPallet;Artikelnr;RMA Box\r\nP1;00123;1/3\r\n",
         {"Pallet", "Artikelnr", "RMA Box"},
         {{"t:P1", "t:00123", "t:1/3"}},
         {4},
         3,
         0,
         "Pallet"},
        {"title lines padded with delimiters, as a spreadsheet saves them",
         "Bestand;;;\n18.12.2026;;;\nPallet;Artikelnr;RMA Box;\nP1;A;1/1;\n\nP2;B;2/2;\n",
         {"Pallet", "Artikelnr", "RMA Box"},
         {{"t:P1", "t:A", "t:1/1"}, {"t:P2", "t:B", "t:2/2"}},
         {4, 6},
         3,
         0,
         "Pallet"},
        {"a header that begins in the second column",
         "Export\n;Pallet No;Artikel;RMA\n;P1;A;2/2\n",
         {"Pallet No", "Artikel", "RMA"},
         {{"t:P1", "t:A", "t:2/2"}},
         {3},
         2,
         1,
         "Pallet No"},
        {"no header row among the lines: the first line stays",
         "Titel\nfoo;bar\n1;2\n",
         {"Titel", "Column B"},
         {{"t:foo", "t:bar"}, {"t:1", "t:2"}},
         {2, 3},
         1,
         0,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Not const, because detect_columns changes the table when it moves the header down.
        Table table = read_text(c.bytes);
        // Takes the output of the detection, which is not compared here.
        std::ostringstream out;
        const ColumnMap columns = detect_columns(table, "main", out);
        EXPECT_EQ(table.headers, c.headers);
        EXPECT_EQ(shown_rows(table), c.rows);
        EXPECT_EQ(table.row_numbers, c.row_numbers);
        EXPECT_EQ(table.header_row_number, c.header_row_number);
        EXPECT_EQ(table.first_column, c.first_column);
        const auto pallet = columns.find("pallet");
        // A missing entry is compared as an empty string, which is how a case says that no pallet
        // column was detected.
        EXPECT_EQ(pallet == columns.end() ? std::string() : pallet->second, c.pallet_header);
    }
}

TEST_F(CsvReaderTest, ABadByteAnywhereMakesTheWholeFileWindows1252) {
    // The first texts are well-formed UTF-8 and lie in an earlier piece of the file than the
    // byte that is no UTF-8; they are read as Windows-1252 all the same.
    std::string bytes = "h\n\xC3\xA4\n";
    // Pushes the bad byte past 600,000 bytes, more than two pieces of 256 KiB, so that the early
    // text has long been read when the encoding turns out to be another.
    while (bytes.size() < 600'000)
        bytes += "filler line\n";
    bytes += "M\xFCller\n";
    const Table table = read_text(bytes);
    ASSERT_GT(table.row_count(), 2u);
    // The bytes C3 A4 are one letter in UTF-8 but two characters in Windows-1252, and each of
    // those takes two bytes when written as UTF-8: C3 83 and C2 A4.
    EXPECT_EQ(table.at(0, 0), T("\xC3\x83\xC2\xA4"));
    EXPECT_EQ(table.at(table.row_count() - 1, 0), T("M\xC3\xBCller"));
    // A sequence cut off by the end of the file is no UTF-8 either.
    EXPECT_EQ(read_text("h\nx\xC3").at(0, 0), T("x\xC3\x83"));
}

// The name test ignores case and looks at the last extension alone, so "stock.csv.xlsx" does not
// count, nor does a bare "csv" without a dot.
TEST_F(CsvReaderTest, TheNameChoosesTextReadingUnlessTheContentIsAWorkbook) {
    EXPECT_TRUE(has_delimited_text_name("/data/stock.csv"));
    EXPECT_TRUE(has_delimited_text_name("STOCK.TXT"));
    EXPECT_TRUE(has_delimited_text_name("a.CsV"));
    EXPECT_FALSE(has_delimited_text_name("stock.csv.xlsx"));
    EXPECT_FALSE(has_delimited_text_name("stock.tsv"));
    EXPECT_FALSE(has_delimited_text_name("csv"));

    EXPECT_EQ(read_text("a;b\n1;2\n", "EXPORT.TXT").headers, (Headers{"a", "b"}));
    // A workbook saved under a text name is read as the workbook it is.
    const std::string book = dir_.file("book.csv");
    test::write_xlsx(book, {{T("Pallet")}, {T("P1")}}, "Inventory");
    // The sheet name tells which way the file was read: as text it would have been "book.csv".
    EXPECT_EQ(read_excel_file(book).sheet_name, "Inventory");
    // The zeros after the signature would also be refused as NUL bytes in a text. Getting the
    // message on the old format shows that the signature is checked first.
    EXPECT_EQ(failure_of(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + std::string(600, '\0'),
                         "old.csv"),
              "Error reading Excel file: The legacy .xls format is not supported (save the "
              "workbook as .xlsx)");
    // Under any other name a text is no workbook.
    EXPECT_EQ(
        failure_of("a;b\n1;2\n", "export.xlsx"),
        "Error reading Excel file: The file is not an .xlsx workbook (it is not a zip archive)");
}

TEST_F(CsvReaderTest, RefusalsSayWhatIsWrong) {
    struct Case {
        const char* what;
        std::string bytes;
        ReaderLimits limits;
        // Compared as a prefix, so a case may give just the beginning of a long message, as the
        // UTF-16 one does.
        std::string message;  // after "Error reading Excel file: "
    };
    ReaderLimits little_text;
    // One case passes this with a single field of 41 bytes; the other has two fields of 30,
    // neither too long alone, which pass it together. The two give different messages.
    little_text.text_bytes = 40;
    ReaderLimits few_cells;
    // The two data rows of the case hold six cells, one more than allowed.
    few_cells.table_cells = 5;
    std::string wide = "a;b\n";
    // Makes 16,384 fields that end in a delimiter; the closing "x" is field 16,385, one too many.
    for (std::uint32_t i = 0; i < 16'384; ++i)
        wide += "x;";
    wide += "x\n";
    // The texts with NUL bytes need the s suffix, since a string built from a plain literal would
    // end at the first NUL. "\0" and "2" are separate literals because "\02" would be read as one
    // octal escape.
    const std::vector<Case> cases = {
        {"a NUL byte",
         "a;b\n1;\0"
         "2\n"s,
         {},
         "The file is no text file: it holds NUL bytes (UTF-16 text and binary files are not "
         "read; save the table as CSV in UTF-8)"},
        {"UTF-16",
         "\xFF\xFE"
         "a\0;\0b\0"s,
         {},
         "The file is no text file: it holds NUL bytes"},
        {"a quote that never closes",
         "a;b\n1;2\n3;\"4\n5;6\n",
         {},
         "The quoted field that begins on line 3 is never closed (a quote is missing)"},
        {"a line beyond the column limit", wide, {}, "Line 2 has more than 16384 columns"},
        {"a field beyond the text limit", "a\n\"" + std::string(41, 'x') + "\"\n", little_text,
         "The field that begins on line 2 is too long (more than 40 bytes)"},
        {"more text than the limit", "a;b\n" + std::string(30, 'x') + ";" + std::string(30, 'y'),
         little_text, "The file holds too much text (more than 40 bytes in its fields)"},
        {"more cells than the limit", "a;b;c\n1;2;3\n4;5;6\n", few_cells,
         "The table is too large (more than 5 cells)"},
        {"an empty file", "", {}, "Worksheet 'inventory.csv' is empty"},
        {"a header line only",
         "Pallet;Artikelnr;RMA Box\r\n",
         {},
         "Worksheet 'inventory.csv' is empty"},
        {"blank lines only", "\r\n\n;;\n", {}, "Worksheet 'inventory.csv' is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string failure = failure_of(c.bytes, "inventory.csv", c.limits);
        // rfind with position 0 can match at the very start or not at all, which makes it a test
        // for a prefix.
        EXPECT_EQ(failure.rfind("Error reading Excel file: " + c.message, 0), 0u) << failure;
    }
    // The text ends in ";x" and a line break, so this removes the last delimiter and its field and
    // leaves exactly 16,384 columns.
    wide.erase(wide.size() - 3, 2);
    EXPECT_EQ(read_text(wide).column_count(), 16'384u) << "as many columns as a sheet has";
    EXPECT_EQ(failure_of(std::string(1'048'577, '\n') + "a\n1\n"),
              "Error reading Excel file: The file has more than 1048576 rows");
    // Calls the reader directly, because failure_of would create the file first.
    try {
        read_excel_file(dir_.file("missing.csv"));
        ADD_FAILURE() << "a missing file was read";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Error reading Excel file: File not found: " + dir_.file("missing.csv"));
    }
}

// Keeps every report in the order of the calls and can ask for a stop after a set number of them.
// It has no lock, so advance must not be called from two threads at once.
class RecordingProgress final : public Progress {
  public:
    void advance(std::uint64_t done, std::uint64_t total) override {
        reports.push_back({done, total});
    }
    bool stop_requested() const override { return reports.size() >= stop_after; }

    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
    // The default is a count that is never reached, so a plain object does not stop the read.
    std::size_t stop_after = SIZE_MAX;
};

TEST_F(CsvReaderTest, ReportsTheBytesReadAndStopsWhenAsked) {
    std::string bytes = "Pallet;Artikelnr;RMA Box\n";
    // A record is 23 bytes, so this gives over 43,000 rows, and the file spans four pieces of 256
    // KiB.
    while (bytes.size() < 1'000'000)
        bytes += "P-000123;A-0001234;1/3\n";
    const std::string path = dir_.file("big.csv");
    test::write_bytes(path, bytes);

    RecordingProgress progress;
    const Table table = read_excel_file(path, progress);
    EXPECT_GT(table.row_count(), 40'000u);
    ASSERT_GE(progress.reports.size(), 3u);
    // Equal neighbours are allowed; a count that goes back is not.
    for (std::size_t i = 1; i < progress.reports.size(); ++i)
        EXPECT_GE(progress.reports[i].first, progress.reports[i - 1].first);
    EXPECT_EQ(progress.reports.back(),
              std::make_pair(std::uint64_t{bytes.size()}, std::uint64_t{bytes.size()}));

    RecordingProgress stopping;
    stopping.stop_after = 2;
    EXPECT_THROW(read_excel_file(path, stopping), Stopped);
    // Exactly two reports: after the second one stop_requested is true, and the reader must not
    // report again before it throws.
    EXPECT_EQ(stopping.reports.size(), 2u);
}

TEST_F(CsvReaderTest, AWindows1252ByteAfterAsciiAloneIsReadOnInOnePass) {
    // The file is read in pieces of 256 KiB; the first byte that is no UTF-8 opens the second,
    // in a field that the first piece began.
    std::string bytes = "h;i\n";
    // Stops up to 40 bytes short of the piece so that the padding below has a positive length; the
    // subtraction there is unsigned and would wrap otherwise.
    while (bytes.size() < 262'144 - 40)
        bytes += "filler;line\n";
    // Fills up to three bytes before the end of the piece. The line break and "ab" take those
    // three, so the byte FC is the first one of the second piece.
    bytes.append(262'144 - 3 - bytes.size(), 'x');
    bytes +=
        "\nab\xFC"
        "cd;\x80\nlast;M\xFCller\n";
    const std::string path = dir_.file("late.csv");
    test::write_bytes(path, bytes);

    RecordingProgress progress;
    const Table table = read_excel_file(path, progress);
    ASSERT_GT(table.row_count(), 3u);
    const std::size_t last = table.row_count() - 1;
    EXPECT_EQ(table.at(0, 0), T("filler"));
    EXPECT_EQ(table.at(last - 1, 0), T("ab\xC3\xBC"
                                       "cd"));
    EXPECT_EQ(table.at(last - 1, 1), T("\xE2\x82\xAC"));
    EXPECT_EQ(table.at(last, 1), T("M\xC3\xBCller"));
    // Read once: the first piece's end is reported once.
    ASSERT_FALSE(progress.reports.empty());
    // Had the reader started over on meeting the late byte, it would have passed this position a
    // second time and reported it again.
    const std::uint64_t first_piece = progress.reports.front().first;
    EXPECT_EQ(std::count_if(progress.reports.begin(), progress.reports.end(),
                            [&](const auto& report) { return report.first == first_piece; }),
              1);
}

}  // namespace
}  // namespace yov
