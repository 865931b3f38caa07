/*
 * Checks that WorkbookReadAhead, given a path when it is built, hands over through take what a
 * direct read gives: the same table, the same kind of failure, or Stopped when the caller's
 * progress asks for a stop. The last test covers an object that is dropped without take being
 * called.
 */
#include "workbook/workbook_read_ahead.h"

#include <gtest/gtest.h>

#include <string>

#include "reader_packages.h"
#include "test_files.h"
#include "workbook/error.h"
#include "workbook/xlsx_reader.h"

namespace yov {
namespace {

using test::N;
using test::T;

// Records the latest report and answers stop requests from a flag that the test sets itself, so a
// stop can be in force before the first report.
struct CountingProgress final : Progress {
    void advance(std::uint64_t done, std::uint64_t total) override {
        ++calls;
        last_done = done;
        last_total = total;
    }
    bool stop_requested() const override { return stop; }
    int calls = 0;
    std::uint64_t last_done = 0;
    std::uint64_t last_total = 0;
    bool stop = false;
};

class WorkbookReadAheadTest : public ::testing::Test {
  protected:
    // Writes a header and the given number of data rows. The row count is part of the file name,
    // so books of different sizes in one test do not overwrite each other.
    std::string written(int rows) {
        std::vector<std::vector<CellValue>> grid{{T("Pallet"), T("Artikel")}};
        for (int r = 0; r < rows; ++r)
            grid.push_back({N(r), T("A-" + std::to_string(r % 17))});
        const std::string path = dir_.file("book" + std::to_string(rows) + ".xlsx");
        test::write_xlsx(path, grid);
        return path;
    }
    test::TempDir dir_;
};

TEST_F(WorkbookReadAheadTest, HandsOverTheTableTheReaderGives) {
    const std::string path = written(2000);
    WorkbookReadAhead ahead(path);
    EXPECT_EQ(ahead.path(), path);
    CountingProgress progress;
    const Table table = ahead.take(progress);
    const Table direct = read_excel_file(path);
    EXPECT_EQ(table.headers, direct.headers);
    // Compared with a direct read of the same file, so the test does not depend on how the values
    // are shown.
    EXPECT_EQ(test::shown_rows(table), test::shown_rows(direct));
    EXPECT_EQ(table.row_numbers, direct.row_numbers);
    // The last report says the read is complete.
    EXPECT_GE(progress.calls, 1);
    EXPECT_EQ(progress.last_done, progress.last_total);
    EXPECT_GT(progress.last_total, 0U);
}

TEST_F(WorkbookReadAheadTest, HandsOverTheFailureOfTheRead) {
    const std::string path = dir_.file("not-a-workbook.xlsx");
    test::write_bytes(path, "plain text");
    WorkbookReadAhead ahead(path);
    std::string message;
    try {
        ahead.take(no_progress());
    } catch (const Error& error) {
        message = error.what();
    }
    // rfind with position 0 matches only at the start, so this tests the prefix. Had nothing been
    // thrown, the message would be empty and the check would fail too.
    EXPECT_EQ(message.rfind("Error reading Excel file: ", 0), 0U) << message;
}

TEST_F(WorkbookReadAheadTest, AStopEndsTheWaitAndTheRead) {
    const std::string path = written(100000);
    WorkbookReadAhead ahead(path);
    CountingProgress progress;
    // Set before take is called, so the wait must end with Stopped and not with a table.
    progress.stop = true;
    EXPECT_THROW(ahead.take(progress), Stopped);
}

TEST_F(WorkbookReadAheadTest, AReadNeverTakenIsStoppedWhenDropped) {
    const std::string path = written(100000);
    // The object lives only for one pass of the loop and is destroyed straight after it is built.
    // There is nothing to compare: the test passes when the three destructions return and nothing
    // crashes.
    for (int i = 0; i < 3; ++i)
        WorkbookReadAhead ahead(path);
}

}  // namespace
}  // namespace yov
