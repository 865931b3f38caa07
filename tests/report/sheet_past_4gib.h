#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xlsx_writer/workbook_writer.h"

// A workbook whose one sheet passes 4 GiB of XML (4.3 GB, a few MB on disk), for the tests that
// run only when YOV_TEST_PAST_4GIB is set; and small sheets written as if they might.
namespace yov::test {

// Writes the workbook of the sheet as the new file path with its bound put past 4 GiB, so that
// its local header keeps room for zip64 sizes that the sheet then does not need.
inline void write_with_zip64_room(WorkbookSheet sheet, const std::filesystem::path& path) {
    sheet.text_xml_bytes_bound = std::uint64_t{5} << 30;
    write_workbook({sheet}, path, no_progress(), 2);
}

inline bool past_4gib_asked_for() {
    return std::getenv("YOV_TEST_PAST_4GIB") != nullptr;
}

// The same cells in every row: seven texts just short of a cell's limit, as wide a sheet as a
// report's helper columns make.
class WideRows final : public SheetRows {
  public:
    WideRows(std::size_t count, std::string_view text) : count_(count), text_(text) {}
    std::size_t size() const override { return count_; }
    void row(std::size_t, std::vector<SheetCell>& cells,
             std::optional<std::uint32_t>& fill) const override {
        for (SheetCell& cell : cells) {
            cell = {SheetCell::Kind::text, 0, text_};
        }
        fill = 0xFFFF00;
    }

  private:
    std::size_t count_;
    std::string_view text_;
};

// Writes the workbook as the new file path; its sheet is named "PalletView".
inline void write_sheet_past_4gib(const std::filesystem::path& path) {
    const std::string text(32000, 'x');
    WideRows wide(19500, text);
    WorkbookSheet sheet{
        "PalletView", {"A", "B", "C", "D", "E", "F", "G"}, {60, 60, 60, 60, 60, 60, 60}, &wide, 0, {}};
    for (std::size_t i = 0; i < wide.size(); ++i) {
        sheet.text_xml_bytes_bound += 7 * cell_xml_bytes_bound(text);
    }
    write_workbook({sheet}, path, no_progress(), writer_threads());
}

}  // namespace yov::test
