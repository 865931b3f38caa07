// The report's zip layout as strict readers take it: zip64 only where a sheet passes 4 GiB,
// room kept for it as padding where a sheet might, and local headers that agree with the
// central directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

#include "inspected_workbook.h"
#include "inventory_reports.h"
#include "pallet_view_sheet.h"
#include "report_rows.h"
#include "strict_zip.h"
#include "test_files.h"
#include "xlsx_writer/workbook_writer.h"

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
    const auto book = test::inspect_xlsx(report);
    ASSERT_TRUE(book.ok);
    EXPECT_EQ(book.at("A2").value, "\"Lager-\xC3\x9C-00-0001\"");
    const test::ZipLayout layout = test::zip_layout(report);
    const test::ZipMember& sheet_member = member(layout, kSheet);
    EXPECT_GT(sheet_member.central.size, 1000000u);
    EXPECT_LE(sheet.sheet().text_xml_bytes_bound, sheet_member.central.size);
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
    WorkbookSheet sheet = pallet_view.sheet();
    sheet.text_xml_bytes_bound = std::uint64_t{5} << 30;
    write_workbook({sheet}, dir.path() / "padded.xlsx", no_progress(), 2);

    const auto book = test::inspect_xlsx(dir.file("padded.xlsx"));
    ASSERT_TRUE(book.ok);
    EXPECT_EQ(book.max_row, 81);
    EXPECT_EQ(book.at("A81").value, "\"Lager-\xC3\x9C-01-0040\"");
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

// The same cells in every row: seven texts just short of a cell's limit, as wide a sheet as
// a report's helper columns make.
class WideRows final : public SheetRows {
  public:
    WideRows(std::size_t count, std::string_view text) : count_(count), text_(text) {}
    std::size_t size() const override { return count_; }
    void row(std::size_t, std::vector<SheetCell>& cells,
             std::optional<std::uint32_t>& fill) override {
        for (SheetCell& cell : cells) {
            cell = {SheetCell::Kind::text, 0, text_};
        }
        fill = 0xFFFF00;
    }

  private:
    std::size_t count_;
    std::string_view text_;
};

TEST(ReportZipLayout, SheetPast4GiBUsesZip64InBothHeaders) {
    // Writes 4.3 GB of sheet XML (a few MB on disk), so it runs only when asked for.
    if (std::getenv("YOV_TEST_PAST_4GIB") == nullptr) {
        GTEST_SKIP() << "writes a 4.3 GB sheet: set YOV_TEST_PAST_4GIB=1 to run it";
    }
    const std::string text(32000, 'x');
    WideRows wide(19500, text);
    WorkbookSheet sheet{
        "PalletView", {"A", "B", "C", "D", "E", "F", "G"}, {60, 60, 60, 60, 60, 60, 60}, &wide, 0};
    for (std::size_t i = 0; i < wide.size(); ++i) {
        sheet.text_xml_bytes_bound += 7 * cell_xml_bytes_bound(text);
    }
    test::TempDir dir;
    write_workbook({sheet}, dir.path() / "zip64.xlsx", no_progress(), writer_threads());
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
}

}  // namespace
}  // namespace yov
