#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "workbook/error.h"
#include "workbook/xlsx_reader.h"

namespace yov {
namespace {

namespace fs = std::filesystem;

struct IndexLine {
    std::string file;
    bool openpyxl_ok = false;
    std::string first_sheet;
    long rows = 0;
    std::string expect;
};

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', begin);
        fields.push_back(line.substr(begin, tab - begin));
        if (tab == std::string::npos)
            return fields;
        begin = tab + 1;
    }
}

std::vector<IndexLine> read_index(const fs::path& path) {
    std::vector<IndexLine> lines;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // column names
    while (std::getline(in, line)) {
        const auto f = split_tabs(line);
        if (f.size() < 9)
            continue;
        lines.push_back({f[0], f[1] == "yes", f[2], f[3].empty() ? 0 : std::stol(f[3]), f[8]});
    }
    return lines;
}

// First worksheets in which at most one row holds a value (the rest is formatting, padding
// or nothing), checked one by one; reading them ends in "Worksheet '...' is empty".
const std::set<std::string, std::less<>> kSingleRowSheets = {
    "calamine__picture_richdata.xlsx",
    "calamine__richtext-namespaced.xlsx",
    "closedxml__WorkbookWithExternalLink.xlsx",
    "exceldatareader__Test_Issue_12667_GoogleExport_MissingColumns.xlsx",
    "exceldatareader__Test_git_Issue_649_Date1904_Parsings.xlsx",
    "exceldatareader__Test_git_issue_270.xlsx",
    "exceljs__1904.xlsx",
    "exceljs__test-issue-877.xlsx",
    "openpyxl__vba-test.xlsm",
    "phpspreadsheet__issue.3843a.template.xlsx",
    "poi__46535.xlsx",
    "poi__51585.xlsx",
    "poi__57893-many-merges.xlsx",
    "poi__58325_db.xlsx",
    "poi__58325_lt.xlsx",
    "poi__62629_toMerge.xlsx",
    "poi__test.xltx",
    "poi__xlmmacro.xlsm",
    "python-calamine__base.xlsx",
    "roo__numbers-export.xlsx",
    "roo__strict.xlsx",
    "rust_xlsxwriter__checkbox01.xlsx",
    "rust_xlsxwriter__comment01.xlsx",
    "rust_xlsxwriter__merge_range01.xlsx",
    "rust_xlsxwriter__table01.xlsx",
    "sheetjs__hyperlink_no_rels.xlsm",
    "sheetjs__wps_image.xlsx",
    "tealeg-xlsx__macNumbersTest.xlsx",
    "xlnt__large.xlsx",
    "xlsx-populate__from-blank_out.xlsx",
    "xlsx-populate__issue-230.xlsx",
};

// Files read as well-formed that are refused on purpose: a hostile row 0 whose few thousand
// cells each repeat a 1 MB shared string.
const std::set<std::string, std::less<>> kRefusedOnPurpose = {"poi__poc-shared-strings.xlsx"};

// Workbooks whose first sheet is a dialog or macro sheet, which the index counts as a worksheet.
const std::set<std::string, std::less<>> kFirstSheetNoWorksheet = {"closedxml__DialogSheet.xlsx",
                                                                   "poi__xlmmacro.xlsm"};

// Every real-world file is read or refused with the reader's message, never a crash; what the
// corpus index expects of a file holds.
TEST(ReaderCorpus, EveryFileIsReadOrRefusedAsExpected) {
    const fs::path folder = fs::path(YOV_SHARED_DIR) / "corpus" / "xlsx";
    if (!fs::exists(folder / "INDEX.tsv"))
        GTEST_SKIP() << "no corpus at " << folder;
    const auto index = read_index(folder / "INDEX.tsv");
    ASSERT_GT(index.size(), 300U);
    const std::string prefix = "Error reading Excel file: ";
    int read = 0;
    for (const IndexLine& entry : index) {
        SCOPED_TRACE(entry.file + " (expect " + entry.expect + ")");
        std::string failure;
        Table table;
        try {
            table = read_excel_file((folder / entry.file).string());
            ++read;
        } catch (const Error& error) {
            failure = error.what();
            EXPECT_EQ(failure.rfind(prefix, 0), 0U) << failure;
        }
        const bool empty_sheet =
            failure.ends_with("' is empty") && failure.rfind(prefix + "Worksheet '", 0) == 0;
        if (entry.expect == "read" && !kRefusedOnPurpose.contains(entry.file)) {
            EXPECT_TRUE(failure.empty() ||
                        (empty_sheet && (entry.rows <= 1 || kSingleRowSheets.contains(entry.file))))
                << failure;
        } else if (entry.expect == "reject") {
            EXPECT_FALSE(failure.empty()) << "read, though the file is to be refused";
        }
        if (failure.empty() && entry.openpyxl_ok && !kFirstSheetNoWorksheet.contains(entry.file)) {
            EXPECT_EQ(table.sheet_name, entry.first_sheet);
            EXPECT_GE(table.column_count(), 1U);
            EXPECT_GE(table.row_count(), 1U);
        }
    }
    EXPECT_GT(read, 230);
}

}  // namespace
}  // namespace yov
