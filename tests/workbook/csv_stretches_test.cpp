/*
 * Checks that a CSV file read in separate stretches on several threads gives the same table or
 * error as the serial read. One list of cases serves two tests: the first compares both reads
 * through read_csv_file as text, the second calls read_csv_stretches directly to see whether it
 * answered itself or returned nothing. An in-memory source that hands out a few bytes per call
 * stands in for the file in the direct calls.
 */
#include "csv_stretches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "csv_reader.h"
#include "test_files.h"
#include "workbook/error.h"

namespace yov {
namespace {

using namespace std::string_literals;

// Bytes as a file, in reads of a few bytes at most by default, as a file on a slow disk might
// come.
class Bytes final : public ByteSource {
  public:
    explicit Bytes(std::string bytes, std::size_t most_per_read = 7)
        : bytes_(std::move(bytes)), most_per_read_(most_per_read) {}
    const std::string& name() const override { return name_; }
    // May return less than was asked for even before the end, so the caller has to go on until it
    // gets 0. The position moves forward and never back, which is why each read of a case needs a
    // new object.
    std::size_t read(char* buffer, std::size_t size) override {
        const std::size_t got = std::min({size, bytes_.size() - at_, most_per_read_});
        std::memcpy(buffer, bytes_.data() + at_, got);
        at_ += got;
        return got;
    }
    std::uint64_t bytes_read() const override { return at_; }
    std::uint64_t claimed_size() const override { return bytes_.size(); }

  private:
    std::string name_ = "inventory.csv";
    std::string bytes_;
    std::size_t most_per_read_;
    std::size_t at_ = 0;
};

// The table as text, or the error, to compare both reads in one message.
std::string shown(const Table& table) {
    std::string out = table.sheet_name + " header " + std::to_string(table.header_row_number) +
                      " from column " + std::to_string(table.first_column) + ":";
    for (const std::string& header : table.headers)
        out += " [" + header + "]";
    for (std::size_t r = 0; r < table.row_count(); ++r) {
        out += "\n" + std::to_string(table.row_numbers[r]) + ":";
        // Texts stand in brackets, so a text "-" and an empty cell look different.
        for (const CellView cell : table.row(r))
            out += cell.is_text() ? " [" + std::string(cell.as_text()) + "]" : " -";
    }
    return out;
}

// The first test takes a stretch size of 0 with one thread as the serial read. The "error: "
// prefix keeps a failure from being taken for a table.
std::string read_shown(const std::string& path, const ReaderLimits& limits,
                       std::size_t stretch_bytes, unsigned threads) {
    try {
        return shown(read_csv_file(path, limits, no_progress(), stretch_bytes, threads));
    } catch (const Error& error) {
        return std::string("error: ") + error.what();
    }
}

struct Case {
    const char* what;
    std::string bytes;
    ReaderLimits limits;
    // Whether the stretches give the table themselves, rather than leaving it to the serial read.
    bool stretched;
};

// Cases marked false have something that the stretches leave to the serial read, such as bytes
// that are not UTF-8, an open quote or a limit passed.
std::vector<Case> cases() {
    ReaderLimits few_cells;
    // The data rows of the shared records hold nine cells; the added P4 row makes twelve.
    few_cells.table_cells = 9;
    ReaderLimits little_text;
    // The header texts take 22 bytes and each of the three data rows 12, 58 in all.
    little_text.text_bytes = 24;
    std::string wide = "a;b\n1;2\n3;4\n";
    for (std::uint32_t i = 0; i < 16'384; ++i)
        wide += "x;";
    wide += "x\n";
    // Sound records to put before a fault, so that the first stretches have nothing wrong in them.
    const std::string records =
        "Pallet;Artikelnr;RMA Box\n"
        "P1;10-2001;1/3\n"
        "P2;10-2002;2/3\n"
        "P3;10-2003;3/3\n";
    return {
        {"quoted line breaks, delimiters and quotes across cuts, CRLF",
         "Pallet;Artikelnr;Text\r\nP1;10-2001;\"two\r\nlines\"\r\nP2;\"a;b\";\"say \"\"hi\"\"\"\r\n"
         "\r\n;;x\r\nP3;4\r\n\"\r\n\";\"\n\n\"\r\nlast;row",
         {},
         true},
        {"a quoted field holding what looks like records",
         "a;b\n\"x\ny;z\n1;2\n\";1\n2;3\n\"\n\";4\n",
         {},
         true},
        {"a byte order mark, short rows and rows that begin further right",
         "\xEF\xBB\xBF"
         "a;b;c\n;x\n\n\n;;y;z\n1\n;;;;w\n",
         {},
         true},
        {"quotes inside unquoted fields", "a,b\n1,x\"y\n2,\"p\nq\"\n3,z\"\"\n", {}, true},
        {"texts too long for a slot and UTF-8 in them",
         "Artikel;Beschreibung\n1;Ölfilter für die Hydraulikpumpe\n2;Dichtung €\n"
         "3;Schlauchleitung DN 16 mit Überwurfmutter\n",
         {},
         true},
        {"no line end at the end", records + "P4;10-2004", {}, true},
        {"a Windows-1252 byte late in the file",
         records + "P4;M\xFC"
                   "ller;4/4\n",
         {},
         false},
        {"a byte that is no UTF-8 after UTF-8",
         "a;b\n\xC3\xA4;1\n" + records + "x;\x80\n",
         {},
         false},
        {"a quote that never closes", records + "P4;\"10-2004\n5;6\n", {}, false},
        {"a NUL byte late in the file", records + "P4;1"s + '\0' + "\n", {}, false},
        {"too many cells in a later stretch", records + "P4;1;2\n", few_cells, false},
        {"too much text in a later stretch", records, little_text, false},
        {"too many columns in a later line", wide, {}, false},
        {"lines that end in CR alone, one in quotes",
         "Pallet;Artikelnr;RMA Box\rP1;10-2001;1/3\r\rP2;\"a\rb\";2/3\r;;\r\rP3;x;3/3\r",
         {},
         true},
        {"CR, LF and CRLF mixed, a CRLF after a CR",
         "a;b\r\n1;2\r3;4\n\r\r\n5;\"\r\n\r\"\r\r\n6;7\n\r8;9",
         {},
         true},
        {"title lines above the header", "\n\nInventur 2026\n\na;b\n1;2\n3;4\n", {}, true},
        {"a header and no data", "a;b\n\n\n", {}, true},
    };
}

class CsvStretchesTest : public ::testing::Test {
  protected:
    test::TempDir dir_;
};

TEST_F(CsvStretchesTest, StretchesGiveTheTableAndErrorsOfTheSerialRead) {
    for (const Case& c : cases()) {
        const std::string path = dir_.file("inventory.csv");
        test::write_bytes(path, c.bytes);
        const std::string serial = read_shown(path, c.limits, 0, 1);
        // Stretches this small can end between CR and LF, between two doubled quotes or inside a
        // UTF-8 character. Some cases are shorter than 64 bytes and fit into one stretch.
        for (const std::size_t stretch : {1, 2, 3, 5, 8, 13, 64}) {
            for (const unsigned threads : {2U, 3U, 8U}) {
                // Covers the cases left to the serial read too: read_csv_file must then give the
                // serial result, message included.
                EXPECT_EQ(read_shown(path, c.limits, stretch, threads), serial)
                    << c.what << ", stretches of " << stretch << " on " << threads;
            }
        }
    }
}

TEST_F(CsvStretchesTest, StretchesLeaveToTheSerialReadWhatTheyCannotBeSureOf) {
    for (const Case& c : cases()) {
        // The direct call is told the delimiter, which read_csv_file works out from the text.
        const char delimiter = c.bytes.find(';') != std::string::npos ? ';' : ',';
        for (const std::size_t stretch : {1, 3, 8}) {
            Bytes file(c.bytes);
            std::optional<Table> table;
            try {
                table = read_csv_stretches(file, "inventory.csv", c.limits, no_progress(),
                                           delimiter, stretch, 4);
            } catch (const Error&) {
                // A file with no data row: the stretches read all of it.
                table = Table{};
            }
            EXPECT_EQ(table.has_value(), c.stretched) << c.what << ", stretches of " << stretch;
        }
    }
}

// The records are 212 bytes long and the file has 13,598, enough for more than three stretches of
// 4096, so it is not left to the serial read for being too short to divide.
TEST(CsvStretches, FieldsTooLongToPayForStretchesAreLeftToTheSerialRead) {
    std::string bytes = "Pallet;Artikelnr;Beschreibung\n";
    for (int i = 0; i < 64; ++i)
        bytes += "P1;10-2001;" + std::string(200, 'x') + "\n";
    // Allows the whole text in one read, so short reads play no part here.
    Bytes file(bytes, bytes.size());
    EXPECT_FALSE(read_csv_stretches(file, "inventory.csv", {}, no_progress(), ';', 4096, 4));
}

}  // namespace
}  // namespace yov
