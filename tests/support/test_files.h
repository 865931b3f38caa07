#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "workbook/cell_value.h"

namespace yov::test {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// One sheet of a workbook written by write_xlsx: rows of cells from A1 on. An empty CellValue
// leaves the cell out; a date-time is written as its serial with a date-time number format.
struct TestSheet {
    std::string name = "Sheet1";
    std::vector<std::vector<CellValue>> rows;
};

// Writes a workbook with libxlsxwriter, as a spreadsheet program writes one (shared strings).
// Fails the test (and throws) when libxlsxwriter reports an error.
void write_xlsx(const std::string& path, const std::vector<TestSheet>& sheets);
void write_xlsx(const std::string& path, const std::vector<std::vector<CellValue>>& rows,
                const std::string& sheet_name = "Sheet1");

// Writes a zip archive of the given (entry name, content) pairs, deflated, for packages whose
// structure libxlsxwriter would not write.
void write_zip(const std::string& path,
               const std::vector<std::pair<std::string, std::string>>& entries);

// The names of the entries of a folder, sorted.
std::vector<std::string> files_in(const std::filesystem::path& folder);

// Writes raw bytes to a file.
void write_bytes(const std::string& path, const std::string& bytes);

// Shorthands for building rows.
inline CellValue T(std::string s) {
    return CellValue::text(std::move(s));
}
inline CellValue N(double d) {
    return CellValue::number(d);
}
inline CellValue B(bool b) {
    return CellValue::boolean(b);
}
inline CellValue D(double serial) {
    return CellValue::datetime(serial);
}
inline CellValue E() {
    return CellValue();
}

}  // namespace yov::test
