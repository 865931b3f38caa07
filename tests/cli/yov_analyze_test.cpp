/*
 * Starts the batch tool as a separate process on small workbooks and checks its exit code, both
 * output streams and the files it leaves. The fixture writes a main inventory and a stock pile
 * into a temporary folder and launches the tool from there, so the tests can pass relative names.
 * A successful run prints the report's path as its last line, and that is how the tests find the
 * report. Outside Windows two tests also read the report's cells back through a Python script, and
 * skip that last part when no python3 with openpyxl is found.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "process_runner.h"
#include "test_files.h"
#include "tool_runs.h"
#include "workbook/utf8_path.h"

namespace yov {
namespace {

namespace fs = std::filesystem;
using test::lines_of;
using test::N;
using test::quoted;
using test::read_all;
using test::T;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

using run_result = test::ProcessResult;

#ifndef _WIN32
// The report's content as openpyxl reads it, on Linux; the Windows suite compares the Windows
// build's reports with the Linux build's instead.

// Runs a shell command line with its output streams caught in files of the folder.
run_result run_shell(const std::string& command, const fs::path& folder) {
    // The streams go to fixed names in the folder, so two commands must not run in the same folder
    // at once.
    const fs::path out = folder / "stdout.txt";
    const fs::path err = folder / "stderr.txt";
    // Only the two paths are quoted here. The command goes to the shell as it is, so the caller
    // has to quote its own arguments.
    const int status =
        std::system((command + " >" + quoted(out.string()) + " 2>" + quoted(err.string())).c_str());
    run_result result;
    // system() returns a wait status, not the exit code, so the code has to be unpacked. A shell
    // that did not exit normally gives -1, which no exit code can equal.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = read_all(out);
    result.err = read_all(err);
    // Removed only after both were read, so that the folder holds no leftovers of the command when
    // the test looks into it.
    fs::remove(out);
    fs::remove(err);
    return result;
}

// A python3 that can import openpyxl, or none. Debian's openpyxl may sit outside the path of
// a python3 that comes first on PATH; the inspector looks there too.
const std::optional<std::string>& python_with_openpyxl() {
    // Initialised on the first call and then kept, so the probes run once per test process and
    // later tests get the same answer.
    static const std::optional<std::string> found = []() -> std::optional<std::string> {
        test::TempDir scratch;
        for (const std::string candidate : {"python3", "/usr/bin/python3"}) {
            const std::string probe =
                candidate +
                " -c \"import sys; sys.path.append('/usr/lib/python3/dist-packages'); "
                "import openpyxl\"";
            // A candidate that does not exist makes the shell exit with 127, and a failed import
            // makes python exit with 1. Both lead on to the next candidate.
            if (run_shell(probe, scratch.path()).exit_code == 0)
                return candidate;
        }
        return std::nullopt;
    }();
    return found;
}

// One cell as the openpyxl inspector sees it.
struct inspected_cell {
    std::string type;   // n, s, b, d or empty
    std::string value;  // as JSON: "text", 7, null
    // "-" for a cell without fill and "solid" for a filled one, as the report test expects them.
    std::string pattern;
    // Compared by its ending, RRGGBB, since the colour may have further digits in front.
    std::string fg;
    std::string bg;
};

// The inspector's output sorted into sheet names and cells. A cell the inspector did not print is
// missing from the map, so check contains() before at(), which would throw.
struct inspected_workbook {
    std::vector<std::string> sheets;
    std::map<std::string, inspected_cell> cells;  // by reference, A1
};

// Runs the inspector with --tsv and splits its lines at the tabs. The first field tells the kind
// of line: "sheets" is followed by the names, "cell" by reference, type, value, pattern and the
// two colours. Lines of another kind are ignored.
inspected_workbook inspect(const std::string& python, const std::string& path,
                           const fs::path& scratch) {
    const std::string inspector = std::string(YOV_SOURCE_DIR) + "/tests/tools/inspect_xlsx.py";
    const run_result r =
        run_shell(python + " " + quoted(inspector) + " " + quoted(path) + " --tsv", scratch);
    // EXPECT and not ASSERT, because an ASSERT can only return from a void function. After a
    // failure the lines that did arrive are still parsed.
    EXPECT_EQ(r.exit_code, 0) << r.err;
    inspected_workbook wb;
    for (const std::string& line : lines_of(r.out)) {
        std::vector<std::string> fields;
        // getline gives no field after a final tab, so a cell line whose last column is empty
        // counts six fields and is not taken over below.
        std::istringstream in(line);
        for (std::string f; std::getline(in, f, '\t');)
            fields.push_back(f);
        if (fields.empty())
            continue;
        if (fields[0] == "sheets")
            wb.sheets.assign(fields.begin() + 1, fields.end());
        // Seven fields are the tag, the reference and the five members of inspected_cell, which
        // are filled in the order they are declared.
        if (fields[0] == "cell" && fields.size() >= 7) {
            wb.cells[fields[1]] = {fields[2], fields[3], fields[4], fields[5], fields[6]};
        }
    }
    return wb;
}

// What openpyxl sees in a report sheet (the first one, or the named one), as the inspector's
// JSON: every cell with its kind, fill, format and font, the widths, the frozen pane, the
// filter and the sheet names.
std::string inspected_json(const std::string& python, const std::string& path,
                           const fs::path& scratch, const std::string& sheet = "") {
    // Without --tsv the inspector's output is returned unparsed, so two reports can be compared as
    // whole strings.
    const std::string inspector = std::string(YOV_SOURCE_DIR) + "/tests/tools/inspect_xlsx.py";
    std::string command = python + " " + quoted(inspector) + " " + quoted(path);
    if (!sheet.empty())
        command += " --sheet " + quoted(sheet);
    const run_result r = run_shell(command, scratch);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
}

#endif

// GoogleTest builds a new fixture for each test, so a test may overwrite the workbooks or add
// files without touching the others.
class YovAnalyzeTest : public ::testing::Test {
  protected:
    YovAnalyzeTest() {
        // One set for each status: A is complete on P1, B is split over P1 and 7, C is a single
        // part, D lacks 2/3 and 3/3, and E lacks 2/2. The number 7 beside text pallets also
        // exercises the sorting of mixed cells.
        test::write_xlsx(main_path,
                         {{T("Pallet"), T("Artikelnr"), T("RMA Box")},
                          {T("P1"), T("A"), T("1/2")},
                          {T("P1"), T("A"), T("2/2")},
                          {T("P1"), T("B"), T("1/2")},
                          {N(7), T("B"), T("2/2")},
                          {T("P2"), T("C"), T("1/1")},
                          {T("P2"), T("D"), T("1/3")},
                          {T("P2"), T("E"), T("1/2")}},
                         "Inventory");
        // Holds just the two boxes that D lacks and nothing for E. With the seven boxes above this
        // makes the 9 parts the tool reports, and D's one box plus these two make the 3 counted as
        // orange.
        test::write_xlsx(stock_path,
                         {{T("Artikelnr"), T("RMA Box"), T("Locatie")},
                          {T("D"), T("2/3"), T("L1")},
                          {T("D"), T("3/3"), T("L2")}},
                         "Stock");
    }

    // Runs the tool from the test's folder, with HOME pointing into it; a run that hangs ends
    // after a minute with 124.
    run_result analyze(const std::vector<std::string>& args) const {
        test::ProcessLaunch launch;
        launch.program = YOV_ANALYZE;
        launch.args = args;
        // Relative arguments such as "inventory.xlsx" or "reports" are resolved against this
        // folder.
        launch.folder = dir.path();
        launch.environment = {{"HOME", home.string()}};
        return test::run_process(launch, dir.path());
    }

    // Must stay the first member: members are initialised in the order of declaration, and the
    // three below are built from this path.
    test::TempDir dir;
    // Not created by the fixture, so if it exists after a run, the tool made it.
    const fs::path home = dir.path() / "home";
    const std::string main_path = dir.file("inventory.xlsx");
    const std::string stock_path = dir.file("stock.xlsx");
};

// The arguments are judged before the main workbook is looked for: a.xlsx does not exist here, and
// yet the expected reason is the wrong argument.
TEST_F(YovAnalyzeTest, WrongArgumentsExitTwoWithUsageAndHelpExitsZero) {
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string reason;  // the line above the usage text
    };
    // An option's name is not accepted as another option's value, so "--out --stock" is an error
    // and not a folder called --stock. A missing stock workbook counts as a wrong argument with
    // exit code 2, while a missing main workbook ends with 1.
    const std::vector<Case> cases{
        {{}, 2, "no main inventory workbook given"},
        {{"a.xlsx", "b.xlsx"}, 2, "more than one main inventory workbook given"},
        {{"a.xlsx", "--stock"}, 2, "--stock needs a value"},
        {{"a.xlsx", "--out", ""}, 2, "--out needs a value"},
        {{"a.xlsx", "--out="}, 2, "--out needs a value"},
        {{"a.xlsx", "--out", "--stock", "stock.xlsx"}, 2, "--out needs a value, not --stock"},
        {{"--stock=--out", "a.xlsx"}, 2, "--stock needs a value, not --out"},
        {{"a.xlsx", "--out", "x", "--out=y"}, 2, "--out given twice"},
        {{"a.xlsx", "--open"}, 2, "unknown option --open"},
        {{"a.xlsx", "--help=yes"}, 2, "unknown option --help=yes"},
        {{"--stock", "s.xlsx"}, 2, "no main inventory workbook given"},
        {{"--", "a.xlsx", "--", "b.xlsx"}, 2, "more than one main inventory workbook given"},
        {{"inventory.xlsx", "--stock", "stok.xlsx"},
         2,
         "the stock pile workbook does not exist: stok.xlsx"},
        {{"--help"}, 0, ""},
        {{"a.xlsx", "-h"}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const run_result r = analyze(c.args);
        EXPECT_EQ(r.exit_code, c.exit_code);
        // Help that was asked for belongs on standard output, and usage after an error on standard
        // error. The other stream must stay empty in both cases.
        const std::string& usage_stream = c.exit_code == 0 ? r.out : r.err;
        const std::string& other_stream = c.exit_code == 0 ? r.err : r.out;
        if (c.exit_code != 0) {
            EXPECT_THAT(r.err, StartsWith("yov-analyze: " + c.reason + "\n\nUsage: "));
        }
        EXPECT_THAT(usage_stream, HasSubstr("Usage: yov-analyze MAIN [--stock FILE] [--out DIR]"));
        EXPECT_THAT(other_stream, IsEmpty());
    }
    // None of the runs may have left an export folder, neither the default one under HOME nor the
    // x named in one of the cases.
    EXPECT_FALSE(fs::exists(home));
    EXPECT_FALSE(fs::exists(dir.path() / "x"));
}

// The trailing --out has no value, which would be an error by itself. The version request comes
// first and wins.
TEST_F(YovAnalyzeTest, VersionGoesToStandardOutput) {
    const run_result r = analyze({"--version", "--out"});
    EXPECT_EQ(r.exit_code, 0);
    // regex_match has to cover the whole output, so any additional line fails the test.
    EXPECT_TRUE(
        std::regex_match(r.out, std::regex(R"(yov-analyze \(PalletView\) \d+\.\d+\.\d+\n)")))
        << r.out;
    EXPECT_THAT(r.err, IsEmpty());
}

TEST_F(YovAnalyzeTest, OptionsGoAnywhereInEitherFormAndDashesEndThem) {
    // Names that begin with dashes would be taken for options, so the cases below give them after
    // "--".
    fs::copy_file(main_path, dir.path() / "-x.xlsx");
    fs::copy_file(main_path, dir.path() / "--y.xlsx");
    const std::vector<std::vector<std::string>> cases{
        {"--out", "reports", "inventory.xlsx", "--stock", "stock.xlsx"},
        {"--stock=stock.xlsx", "inventory.xlsx", "--out=reports"},
        {"--out=reports", "--stock", "stock.xlsx", "--", "-x.xlsx"},
        {"--stock", "stock.xlsx", "--out", "reports", "--", "--y.xlsx"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const run_result r = analyze(args);
        // Has to be an ASSERT: a failed run may print nothing, and back() of an empty vector is
        // undefined.
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_THAT(r.err, IsEmpty());
        // The count of 3 shows that the stock option was understood in this form, since without
        // stock D could not be completed.
        EXPECT_THAT(r.out, HasSubstr("🟠 ORANGE - Completable with Stock: 3\n"));
        const fs::path report = lines_of(r.out).back();
        EXPECT_EQ(report.parent_path(), dir.path() / "reports");
        EXPECT_TRUE(fs::is_regular_file(report));
    }
}

// The same path is tried in both roles. As the main workbook it ends the run with 1, as stock it
// costs only a warning and the report is still written.
TEST_F(YovAnalyzeTest, SpecialFilesAreRefusedAsMainAndWarnedAboutAsStock) {
    const std::string folder = dir.file("folder.xlsx");
    fs::create_directory(folder);
    struct Case {
        std::string path;
        std::string kind;
    };
#ifdef _WIN32
    // Windows reserves these names in any case, in any folder and also with an extension, so
    // nul.xlsx and CON.csv are devices too.
    const std::vector<Case> cases{{"NUL", "device"},
                                  {"nul.xlsx", "device"},
                                  {dir.file("CON.csv"), "device"},
                                  {"com3", "device"},
                                  {folder, "folder"}};
#else
    const std::string fifo = dir.file("pipe.xlsx");
    // Nothing ever writes to this FIFO, so a tool that simply opened it would block. /dev/zero is
    // the opposite case, a file whose end is never reached. Either would show as the time limit's
    // exit code 124.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<Case> cases{
        {fifo, "FIFO"}, {"/dev/null", "device"}, {"/dev/zero", "device"}, {folder, "folder"}};
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string reason =
            "Error reading Excel file: Not a file but a " + c.kind + ": " + c.path;
        const run_result as_main = analyze({c.path, "--out", "reports"});
        EXPECT_EQ(as_main.exit_code, 1);
        EXPECT_EQ(as_main.err, "Analysis Failed: Error during analysis:\n\n" + reason + "\n");

        const run_result as_stock = analyze({main_path, "--stock", c.path, "--out", "reports"});
        EXPECT_EQ(as_stock.exit_code, 0);
        EXPECT_EQ(as_stock.err, "Stock File Warning: Could not read stock file: " + reason + "\n");
        EXPECT_THAT(as_stock.out, HasSubstr("\nError: Could not read stock file: " + reason));
        // With the stock refused, D's missing boxes are found nowhere and nothing is completable.
        EXPECT_THAT(as_stock.out, HasSubstr("🟠 ORANGE - Completable with Stock: 0\n"));
    }
}

TEST_F(YovAnalyzeTest, SuccessfulRunWritesTheReportAndNamesItOnTheLastLine) {
    const run_result r = analyze({"inventory.xlsx", "--stock", "stock.xlsx", "--out", "reports"});

    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_THAT(r.err, IsEmpty());
    const fs::path folder = dir.path() / "reports";
    EXPECT_THAT(r.out, HasSubstr("📦 Loading stock pile data...\n"));
    EXPECT_THAT(r.out, HasSubstr("✅ Analysis completed successfully!\n"));
    EXPECT_THAT(r.out, HasSubstr("🟠 ORANGE - Completable with Stock: 3\n"));
    // Written as one string, so the order of the lines and the absence of others between them are
    // checked too.
    EXPECT_THAT(r.out, HasSubstr("   Boxes to move: 1 (sheet Moves)\n"
                                 "   Boxes from stock: 2 (sheet From stock)\n"
                                 "✅ Analysis completed successfully!\n"));
    // The box to move comes from set B, split over P1 and 7. The two boxes to fetch are D's 2/3
    // and 3/3.
    EXPECT_THAT(r.out, HasSubstr("📋 Total Parts Analyzed: 9\n"
                                 "🚚 Boxes to move (see sheet Moves): 1\n"
                                 "📦 Boxes to fetch from stock (see sheet From stock): 2\n\n"
                                 "📁 File saved to: " +
                                 folder.string() +
                                 "\n\nWould you like to open the export "
                                 "folder?\n"));
    const auto lines = lines_of(r.out);
    ASSERT_FALSE(lines.empty());
    const fs::path report = lines.back();
    EXPECT_TRUE(report.is_absolute());
    EXPECT_TRUE(fs::is_regular_file(report));
    EXPECT_EQ(report.parent_path(), folder);
    // The digits change with the time of the run, so only the shape of the name can be checked.
    EXPECT_TRUE(std::regex_match(report.filename().string(),
                                 std::regex(R"(YOV_\d{8}_\d{6}_PalletView\.xlsx)")));

#ifndef _WIN32
    const auto& python = python_with_openpyxl();
    // The checks above have already run at this point. Skipping leaves out only the look into the
    // workbook.
    if (!python)
        GTEST_SKIP() << "no python3 with openpyxl to inspect the report";
    const inspected_workbook wb = inspect(*python, report.string(), dir.path());
    // The list is exact: a run in which no row was refused has no "Skipped rows" sheet.
    EXPECT_EQ(wb.sheets, (std::vector<std::string>{"PalletView", "Moves", "From stock"}));

    const std::vector<std::string> headers{"Pallet",       "Artikelnr",      "RMABox",     "Status",
                                           "GetFromStock", "FindOtherParts", "ProblemInfo"};
    // Rows sorted by pallet (numbers before texts), article, box number; "" is an empty cell.
    struct Row {
        // The quotes tell the kind of cell: "\"P1\"" is a text, a bare 7 is a number.
        std::string pallet;  // as JSON
        std::string article, box, status, stock, others, problem;
        std::string fill;
    };
    // Seven rows for the seven boxes of the main inventory. The stock boxes show up only in the
    // GetFromStock text of D's row.
    const std::vector<Row> rows{
        {"7", "B", "2/2", "COMPLETE_SET_SPLIT_PALLETS", "", "1/2: P1", "", "FFFF00"},
        {"\"P1\"", "A", "1/2", "COMPLETE_SET", "", "", "", "90EE90"},
        {"\"P1\"", "A", "2/2", "COMPLETE_SET", "", "", "", "90EE90"},
        {"\"P1\"", "B", "1/2", "COMPLETE_SET_SPLIT_PALLETS", "", "2/2: 7", "", "FFFF00"},
        {"\"P2\"", "C", "1/1", "SINGLE_PART", "", "", "", "FFFFFF"},
        {"\"P2\"", "D", "1/3", "COMPLETABLE_WITH_STOCK", "2/3: L1; 3/3: L2", "", "", "FFA500"},
        {"\"P2\"", "E", "1/2", "INCOMPLETE_SET", "", "",
         "Incomplete set - Missing: 2/2. Not found in stock.", "FF6B6B"},
    };
    const std::string columns = "ABCDEFG";
    for (std::size_t c = 0; c < headers.size(); ++c) {
        const std::string ref = std::string(1, columns[c]) + "1";
        SCOPED_TRACE(ref);
        ASSERT_TRUE(wb.cells.contains(ref));
        EXPECT_EQ(wb.cells.at(ref).type, "s");
        EXPECT_EQ(wb.cells.at(ref).value, "\"" + headers[c] + "\"");
        EXPECT_EQ(wb.cells.at(ref).pattern, "-") << "the header row is not filled";
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        // The pallet is left out because its kind varies, so column c of the sheet is texts[c -
        // 1]: column B, with c = 1, is the article.
        const std::vector<std::string> texts{row.article, row.box,    row.status,
                                             row.stock,   row.others, row.problem};
        for (std::size_t c = 0; c < headers.size(); ++c) {
            // Row 1 holds the headers, so rows[0] is sheet row 2 and rows[6] is row 8. A9 must
            // therefore not exist.
            const std::string ref = std::string(1, columns[c]) + std::to_string(r + 2);
            SCOPED_TRACE(ref);
            ASSERT_TRUE(wb.cells.contains(ref));
            const inspected_cell& cell = wb.cells.at(ref);
            if (c == 0) {
                EXPECT_EQ(cell.type, row.pallet.starts_with('"') ? "s" : "n");
                EXPECT_EQ(cell.value, row.pallet);
            } else if (texts[c - 1].empty()) {
                // An empty cell still has to be in the sheet, since the row's fill is checked on
                // it below.
                EXPECT_EQ(cell.type, "empty");
            } else {
                EXPECT_EQ(cell.type, "s");
                EXPECT_EQ(cell.value, "\"" + texts[c - 1] + "\"");
            }
            EXPECT_EQ(cell.pattern, "solid");
            EXPECT_THAT(cell.fg, EndsWith(row.fill));
            EXPECT_THAT(cell.bg, EndsWith(row.fill));
        }
    }
    EXPECT_FALSE(wb.cells.contains("A9")) << "one row per reported box, none for stock boxes";
    EXPECT_FALSE(wb.cells.contains("H1"));
#endif
}

TEST_F(YovAnalyzeTest, CsvExportsGiveTheReportOfTheSameDataSavedAsTextWorkbooks) {
    // The inventory as a spreadsheet program's UTF-8 export (BOM, semicolons, CRLF), the stock
    // pile as an older ERP's (Windows-1252, commas, LF); the labels and article numbers that a
    // spreadsheet import would turn into dates or numbers, quoted fields, blanks, a bad label.
    test::write_bytes(dir.file("inventory.csv"),
                      "\xEF\xBB\xBFPallet;Artikelnr;RMA Box;Menge\r\n"
                      "P1;10-2001;1/3;1\r\n"
                      "P1;10-2001;2/3;1\r\n"
                      "P2;10-2001;3/3;2\r\n"
                      "7;00123;1/1;1\r\n"
                      "P2;\"A;17\";1/2;1\r\n"
                      "P2;\"A;17\"; 2/2 ;1\r\n"
                      "P3;10-2002;1/2;\r\n"
                      "P3;10-2003;1-3;1\r\n"
                      ";10-2004;1/1;1\r\n"
                      "P4;10-2005;1/3;1\r\n");
    // "S\xFC" and "d" are separate literals because a hex escape takes in every hex digit that
    // follows, and d is one. The same split is needed for the UTF-8 form further down.
    test::write_bytes(dir.file("stock.csv"),
                      "Artikelnr,RMA Box,Locatie\n"
                      "10-2005,2/3,Halle S\xFC"
                      "d\n"
                      "10-2005,3/3,\"R01,02\"\n"
                      "10-2002,2/2,\n");
    // Every value is a text cell, also 00123 and the quantities, because a CSV field has no type.
    // Blank fields become empty cells.
    test::write_xlsx(dir.file("inventory-text.xlsx"),
                     {{T("Pallet"), T("Artikelnr"), T("RMA Box"), T("Menge")},
                      {T("P1"), T("10-2001"), T("1/3"), T("1")},
                      {T("P1"), T("10-2001"), T("2/3"), T("1")},
                      {T("P2"), T("10-2001"), T("3/3"), T("2")},
                      {T("7"), T("00123"), T("1/1"), T("1")},
                      {T("P2"), T("A;17"), T("1/2"), T("1")},
                      {T("P2"), T("A;17"), T(" 2/2 "), T("1")},
                      {T("P3"), T("10-2002"), T("1/2"), test::E()},
                      {T("P3"), T("10-2003"), T("1-3"), T("1")},
                      {test::E(), T("10-2004"), T("1/1"), T("1")},
                      {T("P4"), T("10-2005"), T("1/3"), T("1")}},
                     "inventory");
    test::write_xlsx(dir.file("stock-text.xlsx"),
                     {{T("Artikelnr"), T("RMA Box"), T("Locatie")},
                      {T("10-2005"), T("2/3"),
                       T("Halle S\xC3\xBC"
                         "d")},
                      {T("10-2005"), T("3/3"), T("R01,02")},
                      {T("10-2002"), T("2/2"), test::E()}},
                     "stock");

    // The same run on both pairs; what may differ is where each report went.
    const auto run = [&](const std::string& main, const std::string& stock,
                         const std::string& out) {
        // EXPECT is used because the lambda returns a value. For the same reason an empty output
        // is handled below instead of ending the test.
        const run_result r = analyze({main, "--stock", stock, "--out", out});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_THAT(r.err, IsEmpty());
        const auto lines = lines_of(r.out);
        std::string report = lines.empty() ? std::string() : lines.back();
        const std::string folder = (dir.path() / out).string();
        std::string shown = r.out;
        // Replaces the export folder wherever it is printed. The loop ends because "OUT" does not
        // contain the absolute path it stands in for.
        for (std::size_t at; (at = shown.find(folder)) != std::string::npos;)
            shown.replace(at, folder.size(), "OUT");
        // The two runs may fall into different seconds, so the file name with its time stamp has
        // to go before the outputs are compared.
        shown =
            std::regex_replace(shown, std::regex(R"(YOV_\d{8}_\d{6}_PalletView\.xlsx)"), "REPORT");
        return std::make_pair(shown, report);
    };
    const auto [csv_out, csv_report] = run("inventory.csv", "stock.csv", "from-csv");
    const auto [xlsx_out, xlsx_report] = run("inventory-text.xlsx", "stock-text.xlsx", "from-xlsx");
    EXPECT_EQ(csv_out, xlsx_out);
    // 10-2002 has one box here and one in stock, 10-2005 has one here and two in stock: 2 + 3 = 5.
    EXPECT_THAT(csv_out, HasSubstr("🟠 ORANGE - Completable with Stock: 5\n"));
    EXPECT_THAT(csv_out, HasSubstr("  Detected rma_box -> 'RMA Box'\n"));

#ifndef _WIN32
    const auto& python = python_with_openpyxl();
    if (!python)
        GTEST_SKIP() << "no python3 with openpyxl to inspect the reports";
    const std::string csv_book = inspected_json(*python, csv_report, dir.path());
    // The quotes matter: read as a number, the article would have lost its leading zeros.
    EXPECT_THAT(csv_book, HasSubstr("\"00123\""));
    EXPECT_THAT(csv_book, HasSubstr("2/3: Halle S\xC3\xBC"
                                    "d; 3/3: R01,02"));
    EXPECT_EQ(csv_book, inspected_json(*python, xlsx_report, dir.path()));
    const std::string csv_skipped = inspected_json(*python, csv_report, dir.path(), "Skipped rows");
    // The reason given for the row of 10-2003, whose label 1-3 has a dash where the slash belongs.
    EXPECT_THAT(csv_skipped, HasSubstr("\"Not a label current/total\""));
    EXPECT_EQ(csv_skipped, inspected_json(*python, xlsx_report, dir.path(), "Skipped rows"));
#endif
}

TEST_F(YovAnalyzeTest, FoldersAndFilesWithNonAsciiNamesWork) {
    // The umlauts exist in Windows-1252 but the check mark does not, so a path that passes through
    // that code page on its way loses a character.
    const fs::path folder = dir.path() / path_from_utf8("Lager Zürich ✓");
    fs::create_directory(folder);
    fs::copy_file(main_path, folder / path_from_utf8("Bestand Ärger ✓.xlsx"));
    // Launched without analyze(), because the working folder itself must have the non-ASCII name
    // and the main workbook is given relative to it.
    test::ProcessLaunch launch;
    launch.program = YOV_ANALYZE;
    launch.args = {"Bestand Ärger ✓.xlsx", "--stock", stock_path, "--out", path_to_utf8(folder)};
    launch.folder = folder;
    const run_result r = test::run_process(launch, dir.path());

    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("\n📁 File saved to: " + path_to_utf8(folder) + "\n"));
    const std::string report = lines_of(r.out).back();
    EXPECT_THAT(report, StartsWith(path_to_utf8(folder / "YOV_")));
    // The printed path is UTF-8, while a path built directly from a std::string is read in the
    // system's code page on Windows. Hence the conversion.
    EXPECT_TRUE(fs::is_regular_file(path_from_utf8(report))) << report;
}

// The export folder of the platform: in the home folder, C:\temp\export on Windows.
TEST_F(YovAnalyzeTest, DefaultExportFolderIsThePlatforms) {
    // No --out, so the tool has to choose the folder itself and create it if needed.
    const run_result r = analyze({main_path});

    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto lines = lines_of(r.out);
    ASSERT_FALSE(lines.empty());
    const fs::path report = lines.back();
#ifdef _WIN32
    EXPECT_EQ(report.parent_path(), fs::path("C:\\temp\\export"));
#else
    // HOME points into the test's temporary folder, so the user's real home is not touched.
    EXPECT_EQ(report.parent_path(), home / "temp" / "export");
#endif
    EXPECT_TRUE(fs::is_regular_file(report));
    // A folder outside the test's own.
    std::error_code ec;
    // On Windows the report lies in a shared folder that the fixture does not clean up. The
    // overload with an error code keeps a failed removal from throwing and failing the test.
    fs::remove(report, ec);
}

TEST_F(YovAnalyzeTest, StockProblemsWarnOnStderrAndTheRunSucceeds) {
    // Replaces the fixture's valid stock workbook with bytes that are not a zip archive, as an
    // xlsx file has to be.
    test::write_bytes(stock_path, "not a workbook");

    const run_result r = analyze({main_path, "--stock", stock_path, "--out", "reports"});

    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Compared only up to the reader's own message, whose wording is left open.
    EXPECT_THAT(r.err, StartsWith("Stock File Warning: Could not read stock file: Error reading "
                                  "Excel file: "));
    EXPECT_THAT(r.out, HasSubstr("\nError: Could not read stock file: Error reading Excel file: "));
    EXPECT_THAT(r.out, HasSubstr("🟠 ORANGE - Completable with Stock: 0\n"));
    EXPECT_TRUE(fs::is_regular_file(lines_of(r.out).back()));
}

TEST_F(YovAnalyzeTest, RunsThatWriteNoReportExitOneWithTheDialogOnStderr) {
    const std::string no_pallet = dir.file("no_pallet.xlsx");
    test::write_xlsx(no_pallet, {{T("Artikelnr"), T("RMA Box")}, {T("A"), T("1/1")}});
    const std::string no_box = dir.file("no_box.xlsx");
    // The columns are all there, but 1-2 is not a label of the form current/total. No usable row
    // remains, so the run gets past the column detection and fails at the report.
    test::write_xlsx(no_box,
                     {{T("Pallet"), T("Artikelnr"), T("RMA Box")}, {T("P1"), T("A"), T("1-2")}});
    const std::string garbage = dir.file("garbage.xlsx");
    test::write_bytes(garbage, "garbage");
    struct Case {
        std::string main;
        std::string err_start;
    };
    // One case for each stage at which a run can end: finding the file, reading it, detecting its
    // columns and creating the report.
    const std::vector<Case> cases{
        {dir.file("gone.xlsx"), "File Not Found: Main inventory file does not exist.\n"},
        {no_pallet, "Column Detection Failed: Could not detect required columns: pallet\n"},
        {garbage, "Analysis Failed: Error during analysis:\n\nError reading Excel file: "},
        {no_box, "Analysis Failed: Error during analysis:\n\nFailed to create PalletView report\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.main);
        const run_result r = analyze({c.main, "--out", "reports"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_THAT(r.err, StartsWith(c.err_start));
        // Callers take the last line of standard output for the report's path, so a failed run
        // must not print such a name.
        EXPECT_THAT(r.out, Not(HasSubstr("PalletView.xlsx")));
    }
    // The folder may be missing or empty, but it must not hold even a partly written report.
    // exists() comes first because is_empty() throws for a path that is not there.
    EXPECT_FALSE(fs::exists(dir.path() / "reports") && !fs::is_empty(dir.path() / "reports"));
}

}  // namespace
}  // namespace yov
