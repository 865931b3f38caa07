#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "row_writer.h"

struct lxw_workbook;
struct lxw_worksheet;

namespace yov::bench {

// Shared strings is how a spreadsheet program saves; libxlsxwriter's constant-memory mode
// writes every text as an inline string instead.
enum class string_storage { shared, inline_strings };

// One workbook with one worksheet, written row by row below a header row. Throws
// std::runtime_error when libxlsxwriter reports an error (a row past the sheet's last one too).
class SheetWriter final : public RowWriter {
  public:
    SheetWriter(const std::string& path, const std::string& sheet_name,
                const std::vector<std::string>& headers, string_storage storage, bool zip64);
    ~SheetWriter() override;
    SheetWriter(const SheetWriter&) = delete;
    SheetWriter& operator=(const SheetWriter&) = delete;

    void text(std::uint16_t column, const std::string& value) override;
    void number(std::uint16_t column, double value) override;
    void end_row() override;
    std::uint32_t data_rows() const { return row_ - 1; }

    // Writes the file; the writer takes no further cells.
    void close() override;

  private:
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    std::uint32_t row_ = 1;
};

}  // namespace yov::bench
