// The report's zip layout as strict readers take it: zip64 only where a sheet passes 4 GiB,
// room kept for it as padding where a sheet might, and local headers that agree with the
// central directory.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "inspected_workbook.h"
#include "inventory_reports.h"
#include "pallet_view_sheet.h"
#include "report_rows.h"
#include "sheet_past_4gib.h"
#include "strict_zip.h"
#include "test_files.h"
#include "xlsx_writer/workbook_writer.h"
#include "zip_writer.h"

namespace yov {
namespace {

const test::ZipMember& member(const test::ZipLayout& layout, std::string_view name) {
    for (const test::ZipMember& m : layout.members) {
        if (m.name == name) {
            return m;
        }
    }
    static const test::ZipMember missing;
    ADD_FAILURE() << name << " is missing";
    return missing;
}

constexpr std::string_view kSheet = "xl/worksheets/sheet1.xml";

TEST(ReportZipLayout, GermanInventoryIsSizedByItsRealBytes) {
    // Umlauts are two bytes each in the sheet as in the text: the sheet's bound of its texts
    // stays below the sheet's real size, so a report far from 4 GiB keeps a plain layout.
    test::TempDir dir;
    test::write_bytes(dir.file("inventory.csv"), test::german_inventory_csv(3, 150));
    std::vector<SkippedRow> skipped;
    const auto entries = test::inventory_entries(dir.file("inventory.csv"), "", skipped);
    ASSERT_EQ(entries.size(), 450u);
    const ReportRows rows(entries);
    const PalletViewSheet sheet(rows, no_progress());

    const std::string report = test::report_of_inventory(dir.file("inventory.csv"), "", dir.path());
#ifndef _WIN32  // openpyxl reads the file
    const auto book = test::inspect_xlsx(report);
    ASSERT_TRUE(book.ok);
    EXPECT_EQ(book.at("A2").value, "\"Lager-\xC3\x9C-00-0001\"");
#endif
    const test::ZipLayout layout = test::zip_layout(report);
    const test::ZipMember& sheet_member = member(layout, kSheet);
    EXPECT_GT(sheet_member.central.size, 1000000u);
    EXPECT_LE(sheet.sheet().text_xml_bytes_bound, sheet_member.central.size);
    EXPECT_TRUE(sheet_member.local.extra.empty());
    EXPECT_EQ(sheet_member.local.version, 20);
}

TEST(ReportZipLayout, GermanInventoryOfAWhole620MBSheetStaysPlain) {
    // The smallest inventory of this kind whose sheet a bound of 7 bytes per byte of non-ASCII
    // text put past 4 GiB: 22 sets of 1000 boxes, 620 MB of sheet XML. Counted by its real
    // bytes it stays far below, and the report keeps the plain layout.
    if (!test::past_4gib_asked_for()) {
        GTEST_SKIP() << "writes a 620 MB sheet: set YOV_TEST_PAST_4GIB=1 to run it";
    }
    test::TempDir dir;
    test::write_bytes(dir.file("inventory.csv"), test::german_inventory_csv(22, 1000));
    const std::string report = test::report_of_inventory(dir.file("inventory.csv"), "", dir.path());
    test::expect_strict_zip(report);
    const test::ZipLayout layout = test::zip_layout(report);
    const test::ZipMember& sheet_member = member(layout, kSheet);
    EXPECT_GT(sheet_member.central.size, 600000000u);
    EXPECT_TRUE(sheet_member.local.extra.empty());
    EXPECT_EQ(sheet_member.local.version, 20);
}

TEST(ReportZipLayout, SheetThatMayPass4GiBKeepsPaddingWhileItStaysBelow) {
    // A bound past 4 GiB reserves the room of the zip64 sizes in the local header as
    // Microsoft's padding field; the sheet stays small, so the room stays padding, version 2.0
    // in both headers and no zip64 field anywhere.
    test::TempDir dir;
    test::write_bytes(dir.file("inventory.csv"), test::german_inventory_csv(2, 40));
    std::vector<SkippedRow> skipped;
    const auto entries = test::inventory_entries(dir.file("inventory.csv"), "", skipped);
    const ReportRows rows(entries);
    const PalletViewSheet pallet_view(rows, no_progress());
    test::write_with_zip64_room(pallet_view.sheet(), dir.path() / "padded.xlsx");

#ifndef _WIN32  // openpyxl reads the file
    const auto book = test::inspect_xlsx(dir.file("padded.xlsx"));
    ASSERT_TRUE(book.ok);
    EXPECT_EQ(book.max_row, 81);
    EXPECT_EQ(book.at("A81").value, "\"Lager-\xC3\x9C-01-0040\"");
#endif
    const test::ZipLayout layout = test::zip_layout(dir.file("padded.xlsx"));
    ASSERT_EQ(layout.members.size(), 9u);
    EXPECT_FALSE(layout.zip64_end);
    for (const test::ZipMember& m : layout.members) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(m.local.version, 20);
        EXPECT_TRUE(m.central.extra.empty());
        if (m.name == kSheet) {
            ASSERT_EQ(m.local.extra.size(), 1u);
            EXPECT_EQ(m.local.extra[0].id, test::kPaddingExtraId);
            // The signature 0xA028, 12 bytes of padding, and those bytes.
            EXPECT_EQ(m.local.extra[0].data,
                      std::string("\x28\xA0\x0C\x00", 4) + std::string(12, '\0'));
        } else {
            EXPECT_TRUE(m.local.extra.empty());
        }
    }
}

TEST(ReportZipLayout, SheetPast4GiBUsesZip64InBothHeaders) {
    if (!test::past_4gib_asked_for()) {
        GTEST_SKIP() << "writes a 4.3 GB sheet: set YOV_TEST_PAST_4GIB=1 to run it";
    }
    test::TempDir dir;
    test::write_sheet_past_4gib(dir.path() / "zip64.xlsx");
    test::expect_strict_zip(dir.file("zip64.xlsx"));
    const test::ZipLayout layout = test::zip_layout(dir.file("zip64.xlsx"));
    const test::ZipMember& m = member(layout, kSheet);
    EXPECT_GT(m.central.size, std::uint64_t{0xFFFFFFFF});
    EXPECT_EQ(m.local.version, 45);
    EXPECT_TRUE(m.local.has(test::kZip64ExtraId));
    EXPECT_TRUE(m.central.has(test::kZip64ExtraId));
    // Every byte of the sheet reads back against its CRC.
    int error = 0;
    zip_t* archive = zip_open(dir.file("zip64.xlsx").c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_NE(archive, nullptr) << error;
    zip_file_t* file = zip_fopen(archive, std::string(kSheet).c_str(), 0);
    ASSERT_NE(file, nullptr);
    std::string buffer(1 << 20, '\0');
    std::uint64_t read = 0;
    zip_int64_t n = 0;
    while ((n = zip_fread(file, buffer.data(), buffer.size())) > 0) {
        read += static_cast<std::uint64_t>(n);
    }
    EXPECT_EQ(n, 0) << zip_strerror(archive);
    EXPECT_EQ(zip_fclose(file), 0) << zip_strerror(archive);
    zip_discard(archive);
    EXPECT_EQ(read, m.central.size);

#ifndef _WIN32
    // openpyxl (Debian's, beside Debian's python) opens it and reads its first data row.
    const std::string command =
        "/usr/bin/python3 -c \"import openpyxl, sys; "
        "book = openpyxl.load_workbook(sys.argv[1], read_only=True); "
        "row = next(book['PalletView'].iter_rows(min_row=2, max_row=2, values_only=True)); "
        "print(len(row), len(row[6]))\" '" +
        dir.file("zip64.xlsx") + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[64] = {};
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_TRUE(got);
    EXPECT_STREQ(line, "7 32000\n");
#endif
}

// A raw deflate stream of stored blocks of zeros, whatever its length.
void write_stored_zeros(ZipWriter& zip, std::uint64_t size, std::uint32_t& crc) {
    constexpr std::size_t kBlock = 65535;
    const std::string zeros(kBlock, '\0');
    const auto block_crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(kBlock)));
    std::string block;
    crc = 0;
    for (std::uint64_t left = size; left > 0;) {
        const std::size_t n = left < kBlock ? static_cast<std::size_t>(left) : kBlock;
        left -= n;
        block.assign(1, left == 0 ? '\x01' : '\x00');  // the last block ends the stream
        block += static_cast<char>(n & 0xFF);
        block += static_cast<char>(n >> 8);
        block += static_cast<char>(~n & 0xFF);
        block += static_cast<char>((~n >> 8) & 0xFF);
        block.append(zeros, 0, n);
        zip.write_raw(block);
        crc = static_cast<std::uint32_t>(
            n == kBlock
                ? crc32_combine(crc, block_crc, static_cast<z_off_t>(n))
                : crc32(crc, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(n)));
    }
}

TEST(ReportZipLayout, MembersPast4GiBGiveTheirOffsetInZip64) {
    // Writes a 4.1 GB file, so it runs only when asked for.
    if (!test::past_4gib_asked_for()) {
        GTEST_SKIP() << "writes a 4.1 GB file: set YOV_TEST_PAST_4GIB=1 to run it";
    }
    test::TempDir dir;
    const std::uint64_t big = (std::uint64_t{1} << 32) + 12345;
    {
        ZipWriter zip(dir.path() / "far.zip");
        zip.add_part("first.xml", "<first/>");
        zip.begin_raw_part("big.bin", true);
        std::uint32_t crc = 0;
        write_stored_zeros(zip, big, crc);
        zip.end_raw_part(crc, big);
        zip.add_part("after.xml", "<after/>");
        zip.close();
    }
    test::expect_strict_zip(dir.file("far.zip"));
    const test::ZipLayout layout = test::zip_layout(dir.file("far.zip"));
    EXPECT_TRUE(layout.zip64_end);
    const test::ZipMember& first = member(layout, "first.xml");
    EXPECT_EQ(first.central.version, 20);
    EXPECT_TRUE(first.central.extra.empty());
    const test::ZipMember& after = member(layout, "after.xml");
    EXPECT_GT(after.central.offset, big);
    EXPECT_EQ(after.local.version, 45);
    EXPECT_TRUE(after.local.extra.empty());
    EXPECT_TRUE(after.central.has(test::kZip64ExtraId));
    EXPECT_EQ(member(layout, "big.bin").central.size, big);

    int error = 0;
    zip_t* archive = zip_open(dir.file("far.zip").c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_NE(archive, nullptr) << error;
    for (const auto& [name, content] :
         {std::pair<std::string, std::string>{"after.xml", "<after/>"},
          {"first.xml", "<first/>"}}) {
        zip_file_t* file = zip_fopen(archive, name.c_str(), 0);
        ASSERT_NE(file, nullptr) << name;
        char buffer[64];
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), content);
        zip_fclose(file);
    }
    zip_discard(archive);
}

}  // namespace
}  // namespace yov
