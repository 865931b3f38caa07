#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;

namespace yov::bench {

// Shared strings is how a spreadsheet program saves; libxlsxwriter's constant-memory mode
// writes every text as an inline string instead.
enum class string_storage { shared, inline_strings };

// One workbook with one worksheet, written row by row below a header row. Throws
// std::runtime_error when libxlsxwriter reports an error (a row past the sheet's last one too).
class SheetWriter {
  public:
    SheetWriter(const std::string& path, const std::string& sheet_name,
                const std::vector<std::string>& headers, string_storage storage, bool zip64);
    ~SheetWriter();
    SheetWriter(const SheetWriter&) = delete;
    SheetWriter& operator=(const SheetWriter&) = delete;

    void text(std::uint16_t column, const std::string& value);
    void number(std::uint16_t column, double value);
    void end_row();
    std::uint32_t data_rows() const { return row_ - 1; }

    // Writes the file; the writer takes no further cells.
    void close();

  private:
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    std::uint32_t row_ = 1;
};

}  // namespace yov::bench
