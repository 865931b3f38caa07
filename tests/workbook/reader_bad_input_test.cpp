/*
 * Feeds the workbook reader files it must turn down and checks that the message names the problem.
 * Each case in a table writes one file into a fresh folder, lowers a reader limit if it needs to
 * and gives the start of the message expected; helpers build zip packages, raw bytes and compound
 * files for it. Truncated copies of a good package are added to the same table. Two more tests
 * pass a folder and special files, where the reader has to judge the path itself.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "reader_packages.h"
#include "test_files.h"
#include "workbook/error.h"
#include "workbook/reader_limits.h"
#include "workbook/xlsx_reader.h"

namespace yov {
namespace {

using test::Entries;
using test::package_entries;
using test::single_sheet;
using test::worksheet_xml;

// A compound file (the container of .xls files and encrypted workbooks) of 512-byte sectors:
// sector 0 holds the allocation table, the directory runs from sector 1 on to sector 2.
std::string compound_file(const std::vector<std::string>& stream_names) {
    // The header takes the first 512 bytes, so sector n starts at (n + 1) * 512: the allocation
    // table at 512, the directory at 1024 and 1536. The 2048 bytes leave room for the root entry
    // and at most five stream names.
    std::string file(512 * 4, '\0');
    // Writes the number with its lowest byte first, as the format stores it, whatever machine the
    // test runs on.
    auto put32 = [&file](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<char>(v >> (8 * i));
    };
    const unsigned char magic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    file.replace(0, 8, reinterpret_cast<const char*>(magic), 8);
    // The sector size is stored as a power of two: 1 << 9 is 512.
    file[0x1E] = 9;
    put32(0x2C, 1);  // allocation table sectors
    put32(0x30, 1);  // first directory sector
    // The header has 109 slots for the places of allocation table sectors. The first names sector
    // 0; the others are marked as unused, since a 0 there would point to sector 0 again.
    for (int i = 0; i < 109; ++i)
        put32(0x4C + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);
    // One entry per sector: sector 0 is marked as belonging to the table itself, sector 1 is
    // followed by sector 2, and there the directory's chain ends.
    put32(512 + 0, 0xFFFFFFFD);
    put32(512 + 4, 2);
    put32(512 + 8, 0xFFFFFFFE);
    std::vector<std::string> names = {"Root Entry"};
    names.insert(names.end(), stream_names.begin(), stream_names.end());
    for (std::size_t n = 0; n < names.size(); ++n) {
        // Four entries per sector; the third name lands in the second directory sector.
        const std::size_t entry = 1024 + (n < 2 ? n * 128 : 512 + (n - 2) * 128);
        // Names are stored as UTF-16; for plain ASCII the second byte of each character is the 0
        // already there. At most 31 characters and a closing zero fit into the 64 bytes before the
        // length at 0x40.
        for (std::size_t i = 0; i < names[n].size(); ++i)
            file[entry + 2 * i] = names[n][i];
        // The length is in bytes and counts the closing zero: 'Workbook' gives (8 + 1) * 2 = 18.
        file[entry + 0x40] = static_cast<char>((names[n].size() + 1) * 2);
    }
    return file;
}

std::string sheet_with_row(const std::string& second_row) {
    return worksheet_xml(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>h</t></is></c></row>)" +
                         second_row);
}

struct BadCase {
    const char* what;
    std::function<void(const std::string& path)> make;
    const char* reason;  // the message after "Error reading Excel file: " begins with it
    // The reader's defaults unless a case lowers one, so the other cases can leave this field out.
    ReaderLimits limits = {};
};

std::function<void(const std::string&)> zip_of(Entries entries) {
    // The entries are captured by copy, because the function is called long after zip_of has
    // returned.
    return [entries](const std::string& path) { test::write_zip(path, entries); };
}

std::function<void(const std::string&)> bytes_of(std::string bytes) {
    return [bytes](const std::string& path) { test::write_bytes(path, bytes); };
}

// Starts from the default limits and changes only what the case is about, so that a small file can
// reach the limit.
ReaderLimits with(std::function<void(ReaderLimits&)> change) {
    ReaderLimits limits;
    change(limits);
    return limits;
}

// Opens every element before closing any, so the depth of the nesting equals the argument.
std::string nested(int depth) {
    std::string xml;
    for (int i = 0; i < depth; ++i)
        xml += "<a>";
    for (int i = 0; i < depth; ++i)
        xml += "</a>";
    return xml;
}

// lol3 stands for ten lol2 of ten lol each, 100 copies or only 300 characters when expanded. The
// expected message is about the DOCTYPE, so it is the declaration that is refused, not the size of
// the text.
const std::string kBillionLaughs =
    R"(<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol">)"
    R"(<!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">)"
    R"(<!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">]>)"
    R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<si><t>&lol3;</t></si></sst>)";

// The entity would bring a file from outside the package into a cell; like the text above, it is
// to be refused for its DOCTYPE.
const std::string kExternalEntity =
    R"(<?xml version="1.0"?><!DOCTYPE w [<!ENTITY x SYSTEM "file:///etc/passwd">]>)"
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<sheetData><row><c t="inlineStr"><is><t>&x;</t></is></c></row></sheetData></worksheet>)";

TEST(ReaderBadInput, FailsWithAReasonThatNamesTheProblem) {
    // A package that reads without failure; several cases below break one thing in it or cut it
    // short.
    const Entries good = single_sheet(
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row><row r="2"><c r="A2"><v>1</v></c></row>)",
        test::shared_strings_xml("<si><t>h</t></si>"));
    // Numbers behind some cases: 3 << 20 is 3145728 spaces, over a part limit of 1048576; two such
    // parts stay below the total of 5242880 one by one but not together. The sheet with A1 and Z2
    // spans 26 columns, and its two rows under the header make the 52 cells that pass 50. Of the
    // four cells in the too-many-cells row the empty one does not count, leaving three against 2.
    // The escape before DataSpaces ends its own literal, or the D and a would be read as hex
    // digits of it.
    std::vector<BadCase> cases = {
        {"an empty path", [](const std::string&) {}, "No file selected"},
        {"a file that is not there", [](const std::string&) {}, "File not found: "},
        {"an empty file", bytes_of(""), "The file is empty"},
        {"random bytes", bytes_of("\x13\x37 this is no workbook at all \xff\xfe"),
         "The file is not an .xlsx workbook (it is not a zip archive)"},
        {"a legacy .xls workbook", bytes_of(compound_file({"Workbook", "SummaryInformation"})),
         "The legacy .xls format is not supported"},
        {"an encrypted workbook",
         bytes_of(compound_file({"\x06"
                                 "DataSpaces",
                                 "EncryptionInfo", "EncryptedPackage"})),
         "The workbook is password-protected (encrypted)"},
        {"an OpenDocument spreadsheet",
         zip_of({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                 {"content.xml", "<office:document-content/>"}}),
         "The OpenDocument spreadsheet format (.ods) is not supported"},
        {"a binary workbook",
         zip_of({{"_rels/.rels", std::string("<Relationships><Relationship Id=\"r\" Type=\"") +
                                     test::kRelTypes +
                                     "officeDocument\" Target=\"xl/workbook.bin\"/>"
                                     "</Relationships>"},
                 {"xl/workbook.bin", "\x83\x01"}}),
         "The binary .xlsb format is not supported"},
        {"a zip without a workbook part", zip_of({{"readme.txt", "hello"}}),
         "The file is a zip archive without a workbook part"},
        {"a word-processing document",
         zip_of({{"_rels/.rels", std::string("<Relationships><Relationship Id=\"r\" Type=\"") +
                                     test::kRelTypes +
                                     "officeDocument\" Target=\"word/document.xml\"/>"
                                     "</Relationships>"},
                 {"word/document.xml", R"(<w:document xmlns:w="http://schemas.openxmlformats.org/)"
                                       R"(wordprocessingml/2006/main"/>)"}}),
         "The package is not a workbook: its main part word/document.xml"},
        {"a missing worksheet part",
         [good](const std::string& path) {
             Entries entries;
             for (const auto& entry : good) {
                 // The relationship still names the part, so the reader knows the path but finds
                 // nothing there.
                 if (entry.first != "xl/worksheets/part0.xml")
                     entries.push_back(entry);
             }
             test::write_zip(path, entries);
         },
         "Missing part: xl/worksheets/part0.xml (worksheet 'Sheet1')"},
        {"a sheet without a relationship",
         [good](const std::string& path) {
             Entries entries = good;
             for (auto& [name, content] : entries) {
                 if (name == "xl/_rels/workbook.xml.rels") {
                     // The workbook part still lists the sheet under rId10; only the relationships
                     // that would resolve it are emptied.
                     content =
                         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
                         "2006/relationships\"/>";
                 }
             }
             test::write_zip(path, entries);
         },
         "The workbook does not say where sheet 'Sheet1' is stored (no relationship 'rId10')"},
        {"only a chartsheet", zip_of(package_entries({{"Chart1", "<chartsheet/>", "chartsheet"}})),
         "No worksheets found in Excel file"},
        {"a sheet part of another kind", zip_of(package_entries({{"Sheet1", "<drawing/>"}})),
         "The sheet part holds no worksheet but <drawing>"},
        {"malformed XML", zip_of(single_sheet("<row>\n<c><v>1</v></row>")),
         "Malformed XML in xl/worksheets/part0.xml at line 2: mismatched tag"},
        {"a zip bomb in the worksheet", zip_of(single_sheet(std::string(3 << 20, ' '))),
         "The part xl/worksheets/part0.xml is too large (more than 1048576 bytes when inflated)",
         with([](ReaderLimits& l) { l.streamed_part_bytes = 1 << 20; })},
        {"a workbook that inflates beyond the total",
         zip_of(single_sheet(std::string(3 << 20, ' '),
                             test::shared_strings_xml(std::string(3 << 20, ' ')))),
         "The workbook is too large (more than 5242880 bytes when inflated)",
         with([](ReaderLimits& l) { l.total_bytes = 5 << 20; })},
        {"billion laughs", zip_of(single_sheet("", kBillionLaughs)),
         "A DOCTYPE declaration is not allowed (in xl/sharedStrings.xml at line 1)"},
        {"an external entity", zip_of(package_entries({{"Sheet1", kExternalEntity}})),
         "A DOCTYPE declaration is not allowed"},
        {"100,000-deep nesting", zip_of(single_sheet(nested(100'000))),
         "The XML is nested more than 256 levels deep"},
        {"a row beyond the last row",
         zip_of(package_entries({{"S", sheet_with_row(R"(<row r="2000000"/>)")}})),
         "Invalid or out-of-range row number '2000000'"},
        {"rows without number beyond the last row",
         zip_of(single_sheet(R"(<row r="1048576"><c><v>1</v></c></row><row/>)")),
         "The worksheet has more than 1048576 rows"},
        {"a shared-string index out of range",
         zip_of(single_sheet(R"(<row><c t="s"><v>0</v></c></row><row><c t="s"><v>5</v></c></row>)",
                             test::shared_strings_xml("<si><t>h</t></si>"))),
         "Shared string index 5 in cell A2 is out of range (the workbook has 1 shared strings)"},
        {"row 0", zip_of(single_sheet(R"(<row><c r="A0"><v>1</v></c></row>)")),
         "Invalid or out-of-range cell reference 'A0'"},
        {"a column beyond XFD", zip_of(single_sheet(R"(<row><c r="XFE1"><v>1</v></c></row>)")),
         "Invalid or out-of-range cell reference 'XFE1'"},
        {"cells without reference beyond XFD",
         zip_of(single_sheet(R"(<row><c r="XFD1"><v>1</v></c><c><v>2</v></c></row>)")),
         "Row 1 has more than 16384 columns"},
        {"too many cells while reading",
         zip_of(single_sheet(R"(<row><c/><c><v>1</v></c><c><v>1</v></c><c><v>1</v></c></row>)")),
         "The worksheet has too many cells (more than 2 with a value)",
         with([](ReaderLimits& l) { l.table_cells = 2; })},
        {"a table too large to hold",
         zip_of(single_sheet(R"(<row><c r="A1"><v>1</v></c></row><row><c r="A2"><v>1</v></c>)"
                             R"(<c r="Z2"><v>1</v></c></row><row><c r="B3"><v>1</v></c></row>)")),
         "The worksheet is too large: its table would hold 52 cells (at most 50)",
         with([](ReaderLimits& l) { l.table_cells = 50; })},
        {"too many shared strings",
         zip_of(single_sheet("", test::shared_strings_xml("<si/><si/><si/>"))),
         "The workbook has too many shared strings (more than 2)",
         with([](ReaderLimits& l) { l.shared_strings = 2; })},
        {"too many merged ranges",
         zip_of(package_entries(
             {{"S", std::string("<worksheet xmlns=\"") + test::kMainNs +
                        R"("><sheetData/><mergeCells><mergeCell ref="A1:B1"/>)"
                        R"(<mergeCell ref="A2:B2"/><mergeCell ref="A3:B3"/></mergeCells>)"
                        "</worksheet>"}})),
         "The worksheet has too many merged ranges (more than 2)",
         with([](ReaderLimits& l) { l.merged_ranges = 2; })},
        {"too many zip entries", zip_of(good), "The zip archive has too many entries (more than 3)",
         with([](ReaderLimits& l) { l.zip_entries = 3; })},
        {"too much text",
         zip_of(single_sheet(R"(<row><c t="inlineStr"><is><t>0123456789</t></is></c></row>)")),
         "The worksheet holds too much text", with([](ReaderLimits& l) { l.text_bytes = 12; })},
    };

    // Cut short at several points, a package loses its central directory or its data.
    std::string whole;
    {
        test::TempDir dir;
        test::write_zip(dir.file("good.xlsx"), good);
        std::ifstream in(dir.file("good.xlsx"), std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), {});
    }
    // A zip archive closes with the record that leads to its directory, so even the cut at 0.99
    // loses part of it and must fail like the one at 0.1.
    for (const double fraction : {0.1, 0.5, 0.9, 0.99}) {
        cases.push_back(
            {"a truncated package",
             bytes_of(whole.substr(
                 0, static_cast<std::size_t>(fraction * static_cast<double>(whole.size())))),
             "The file is a damaged zip archive"});
    }

    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        std::string path;
        // Compared as a string_view, since == on two char pointers would compare addresses. This
        // case keeps path empty and its make is not called.
        if (std::string_view(c.what) != "an empty path") {
            path = dir.file("input.xlsx");
            c.make(path);
        }
        try {
            read_excel_file(path, c.limits);
            ADD_FAILURE() << "read without failure";
        } catch (const Error& error) {
            const std::string message = error.what();
            // Only the start of the message is compared, so a reason can leave out what varies,
            // such as the path after 'File not found: '.
            const std::string expected = std::string("Error reading Excel file: ") + c.reason;
            EXPECT_EQ(message.substr(0, expected.size()), expected) << message;
        }
    }
}

TEST(ReaderBadInput, AFolderIsNoWorkbook) {
    test::TempDir dir;
    // The inner catch checks the text and throws the error on, so that EXPECT_THROW still sees it
    // and a read without failure is caught too.
    EXPECT_THROW(
        {
            try {
                read_excel_file(dir.path().string());
            } catch (const Error& error) {
                EXPECT_EQ(
                    std::string(error.what()),
                    "Error reading Excel file: Not a file but a folder: " + dir.path().string());
                throw;
            }
        },
        Error);
}

TEST(ReaderBadInput, SpecialFilesAreRefusedWithoutBeingOpened) {
    test::TempDir dir;
#ifdef _WIN32
    // Device names open the device in any folder, with any extension and in any case.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"NUL", "Not a file but a device: "},
        {"con.xlsx", "Not a file but a device: "},
        {dir.file("Com1.xlsx"), "Not a file but a device: "},
        {"C:\\temp\\lpt9", "Not a file but a device: "},
    };
#else
    const std::string fifo = dir.file("inventory.xlsx");
    // Asserted rather than expected: without the FIFO the read below would fail for another
    // reason.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening the FIFO would block until a writer comes, and reading the devices would end in
    // an empty or endless file; the reader must say what the path is before any of that.
    const std::vector<std::pair<std::string, std::string>> cases{
        {fifo, "Not a file but a FIFO: "},
        {"/dev/null", "Not a file but a device: "},
        {"/dev/zero", "Not a file but a device: "},
    };
#endif
    // The full message is compared here, reason and path. If the reader opened the FIFO after all,
    // the test would hang rather than fail.
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        try {
            read_excel_file(path);
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()), "Error reading Excel file: " + reason + path);
        }
    }
}

}  // namespace
}  // namespace yov
