// Workbooks that fuzzing (fuzz/fuzz_reader) turned up on the reader's failure paths, among them
// parts that break while they are being streamed (a bad checksum, damaged deflate data, an
// unknown compression method). Each must either read into a well-formed table or fail with the
// reader's message; under the sanitizers, also without a leak. New crash, hang or leak inputs go
// into the same folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "workbook/date_time.h"
#include "workbook/error.h"
#include "workbook/table.h"
#include "workbook/xlsx_reader.h"

namespace yov {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(YOV_SOURCE_DIR) / "tests/workbook/fixtures/fuzz";

std::vector<std::string> fixture_names() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(kFixtures, ec)) {
        if (entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void expect_well_formed(const Table& table) {
    ASSERT_GT(table.column_count(), 0u);
    ASSERT_EQ(table.cells.size() % table.column_count(), 0u);
    EXPECT_GT(table.row_count(), 0u);
    std::unordered_set<std::string> headers(table.headers.begin(), table.headers.end());
    EXPECT_EQ(headers.size(), table.headers.size()) << "headers repeat";
    for (std::size_t r = 0; r < table.row_count(); ++r) {
        const auto row = table.row(r);
        EXPECT_FALSE(std::all_of(row.begin(), row.end(), [](CellView c) { return c.is_empty(); }))
            << "row " << r << " is entirely empty";
        for (const CellView cell : row) {
            if (cell.kind() == CellValue::Kind::number) {
                EXPECT_TRUE(std::isfinite(cell.as_number()));
            }
            if (cell.kind() == CellValue::Kind::datetime) {
                EXPECT_GE(cell.as_datetime_serial(), 0.0);
                EXPECT_LT(cell.as_datetime_serial(), kLastDateTimeSerial);
            }
        }
    }
}

class FuzzRegression : public testing::TestWithParam<std::string> {};

TEST_P(FuzzRegression, IsReadOrRejectedWithTheReadingMessage) {
    const std::string path = (kFixtures / GetParam()).string();
    try {
        expect_well_formed(read_excel_file(path));
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Error reading Excel file: ", 0), 0u) << e.what();
    }
}

std::string test_name(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    std::replace_if(
        name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) == 0; }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FuzzRegression, testing::ValuesIn(fixture_names()), test_name);

TEST(FuzzRegressionFixtures, AreThere) {
    EXPECT_FALSE(fixture_names().empty()) << "no fixtures in " << kFixtures;
}

}  // namespace
}  // namespace yov
