/*
 * Drives run_analysis from start to finish on small workbooks written to a temporary folder, then
 * checks the outcome, the order of the view calls, the console text and what is left in the export
 * folder. The fixture writes a main and a stock workbook whose counts are known; tests rewrite
 * them or change the state before calling run(). The recording view turns calls into text lines
 * that can be compared as one sequence, and its hooks let a test throw, stop or change the
 * selection mid-run. View and console text pile up from run to run, so looping tests clear or
 * replace what they compare.
 */
#include "app/run_driver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "../report/inspected_workbook.h"
#include "recording_view.h"
#include "test_files.h"
#include "workbook/error.h"

namespace yov {
namespace {

namespace fs = std::filesystem;
using test::N;
using test::T;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::StartsWith;

// expect_buttons_framed compares the first four calls with this list and the last four with
// kButtonsRestored. Both lists must stay at four entries, or the offsets there and in inner_calls
// have to change with them.
const std::vector<std::string> kButtonsDisabled{"disable main_file_btn", "disable stock_file_btn",
                                                "disable run_btn", "background bg_secondary"};
const std::vector<std::string> kButtonsRestored{"enable main_file_btn", "enable stock_file_btn",
                                                "enable run_btn", "background success"};

// The recorder puts the color key before the text, so these lines pin both. Here "warning" is the
// color of a stage in progress, not a dialog; a warning dialog's line starts with "warning "
// itself, so with_prefix("warning ") does not pick these up.
const std::string kDetecting = "status warning: ⏳ Processing... Detecting column names...";
const std::string kLoadingStock = "status warning: 📦 Loading stock pile data...";
const std::string kAnalyzing = "status warning: 🔍 Analyzing parts with set matching...";
const std::string kGenerating = "status warning: 📊 Generating PalletView report...";
const std::string kCompleted = "status success: ✅ Analysis completed successfully!";
const std::string kFailed = "status accent: ❌ Analysis failed";

// The summary; skipped, the rows left out of the report, moves and from_stock, the work lists'
// lines, add their lines when above 0.
std::string summary(int green, int yellow, int orange, int red, int white, int total, int skipped,
                    int moves, int from_stock, const std::string& folder) {
    // Builds the whole recorded ask call: the recorder's "ask ", the title, ": " and the message.
    // It is compared for equality, so a changed space, line break or symbol in the dialog fails
    // the tests that use it.
    std::ostringstream s;
    s << "ask Analysis Complete: ✅ Analysis Completed Successfully!\n\n📊 Color-Coded Results:\n"
      << "🟢 GREEN - Complete Sets (Same Pallet): " << green << "\n"
      << "🟡 YELLOW - Complete Sets (Different Pallets): " << yellow << "\n"
      << "🟠 ORANGE - Completable with Stock: " << orange << "\n"
      << "🔴 RED - Incomplete/Not Found: " << red << "\n"
      << "⚪ WHITE - Single Parts (1/1): " << white << "\n\n"
      << "📋 Total Parts Analyzed: " << total << "\n";
    // The optional lines stand in this order between the total and the blank line. With 1, 1 and
    // 2, as for the fixture's workbooks, all three appear; with three zeros the blank line follows
    // the total directly.
    if (skipped > 0)
        s << "⚠️ Rows not in the report (see sheet Skipped rows): " << skipped << "\n";
    if (moves > 0)
        s << "🚚 Boxes to move (see sheet Moves): " << moves << "\n";
    if (from_stock > 0)
        s << "📦 Boxes to fetch from stock (see sheet From stock): " << from_stock << "\n";
    s << "\n"
      << "📁 File saved to: " << folder << "\n\nWould you like to open the export folder?";
    return s.str();
}

// Binary mode keeps the line ends as they are on disk, so a comparison with the bytes written
// earlier is exact. A file that cannot be opened reads as an empty string, not as an error.
std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Members are public so that the case tables below can arrange them.
class RunDriverTest : public ::testing::Test {
  public:
    // Tests that damage the workbooks case by case call this again: it rewrites both files and
    // sets the state's paths, but leaves the view, the streams and the export folder alone. Other
    // tests count on these rows: GREEN 2, YELLOW 2, WHITE 1, RED 1 and ORANGE 1 plus 2 from stock
    // make 9, with F's row left out.
    void SetUp() override {
        // One article of every color: A GREEN, B YELLOW, C WHITE, D completable from stock
        // (2/3 and 3/3 are in the stock pile), E RED; F's box is no box at all.
        test::write_xlsx(main_path,
                         {{T("Pallet"), T("Artikelnr"), T("RMA Box"), T("Menge")},
                          {T("P1"), T("A"), T("1/2"), N(1)},
                          {T("P1"), T("A"), T("2/2"), N(1)},
                          {T("P1"), T("B"), T("1/2"), N(1)},
                          {T("P2"), T("B"), T("2/2"), N(1)},
                          {N(7), T("C"), T("1/1"), N(1)},
                          {T("P2"), T("D"), T("1/3"), N(1)},
                          {T("P2"), T("E"), T("1/2"), N(1)},
                          {T("P2"), T("F"), T("x"), N(1)}},
                         "Inventory");
        // These rows complete D's 1/3 from the main workbook. Changing them shifts ORANGE, the
        // total and the number of boxes to fetch together: 3, 9 and 2 as they stand.
        test::write_xlsx(stock_path,
                         {{T("Artikelnr"), T("RMA Box"), T("Locatie")},
                          {T("D"), T("2/3"), T("L1")},
                          {T("D"), T("3/3"), T("L2")}},
                         "Stock");
        state.main_file = main_path;
        state.stock_file = stock_path;
        state.output_path = export_path;
    }

    // Works on whatever state and view hold at the moment, so a test arranges first and calls this
    // last. Nothing is reset here: the calls and console text of a second run are appended to
    // those of the first.
    RunOutcome run() { return run_analysis(state, view, out, err); }

    // The run got past the selection checks: buttons disabled first, restored last.
    void expect_buttons_framed() const {
        // With eight calls the two slices of four below cannot overlap or reach outside the
        // vector. A failed ASSERT leaves only this helper, not the calling test, so code after it
        // must still cope with a short list.
        ASSERT_GE(view.calls.size(), 8u);
        EXPECT_THAT(std::vector<std::string>(view.calls.begin(), view.calls.begin() + 4),
                    ElementsAreArray(kButtonsDisabled));
        EXPECT_THAT(std::vector<std::string>(view.calls.end() - 4, view.calls.end()),
                    ElementsAreArray(kButtonsRestored));
    }

    // The calls between the disabled and the restored buttons.
    std::vector<std::string> inner_calls() const {
        // A run that ended before the buttons were framed has no inner part to cut out. Returning
        // all calls avoids iterators outside the vector and lets the failing comparison print what
        // did happen.
        if (view.calls.size() < 8)
            return view.calls;
        return {view.calls.begin() + 4, view.calls.end() - 4};
    }

    // Members are initialized in the order they are declared, and the paths below call into dir,
    // so dir has to stay above them.
    test::TempDir dir;
    const std::string main_path = dir.file("inventory.xlsx");
    const std::string stock_path = dir.file("stock.xlsx");
    // Neither "export" nor "nested" is created by the fixture. A run that writes a report must
    // therefore create two levels, and a test can tell from the missing folder that a run never
    // got that far.
    const std::string export_path = (dir.path() / "export" / "nested").string();
    AppState state;
    test::recording_view view;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(RunDriverTest, RefusesWithoutAnExistingMainFileAndTouchesNothing) {
    struct Case {
        std::optional<std::string> main_file;
        std::string call;
    };
    // An unset path and an empty one get the same warning, as nothing was selected; a path to a
    // file that is not there gets an error dialog instead. The stock file stays selected
    // throughout, so it does not make up for a missing main file.
    const std::vector<Case> cases{
        {std::nullopt, "warning No File Selected: Please select at least the main inventory file."},
        {"", "warning No File Selected: Please select at least the main inventory file."},
        {dir.file("gone.xlsx"), "error File Not Found: Main inventory file does not exist."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.main_file.value_or("(unset)"));
        view.calls.clear();
        state.main_file = c.main_file;
        const RunOutcome outcome = run();
        EXPECT_EQ(outcome.result, RunOutcome::Kind::refused);
        EXPECT_FALSE(outcome.report_path);
        // Exactly one call is allowed, so a refused run may not disable the buttons, set a status
        // or process events before its dialog.
        EXPECT_THAT(view.calls, ElementsAre(c.call));
    }
    // Checked after the loop, because out is not cleared between the cases: one line from any of
    // the three would show here.
    EXPECT_THAT(out.str(), IsEmpty());
    EXPECT_FALSE(fs::exists(export_path));
}

TEST_F(RunDriverTest, CompletedRunReportsEveryStageAndCountsStockBoxesInOrange) {
    const RunOutcome outcome = run();

    ASSERT_EQ(outcome.result, RunOutcome::Kind::completed);
    ASSERT_TRUE(outcome.report_path);
    EXPECT_TRUE(fs::is_regular_file(*outcome.report_path));
    EXPECT_EQ(fs::path(*outcome.report_path).parent_path(), fs::path(export_path));
    // Four stages give a status and an "events" call apiece, then come the success status and the
    // summary. The view answers no by default, so no "open" call follows.
    expect_buttons_framed();
    // D's two stock boxes count in ORANGE and in the total, though the report has 7 rows.
    EXPECT_THAT(inner_calls(), ElementsAre(kDetecting, "events", kLoadingStock, "events",
                                           kAnalyzing, "events", kGenerating, "events", kCompleted,
                                           summary(2, 2, 3, 1, 1, 9, 1, 1, 2, export_path)));
    EXPECT_THAT(out.str(), HasSubstr("Available columns in main file:"));
    EXPECT_THAT(out.str(), HasSubstr("Available columns in stock file:"));
    EXPECT_THAT(out.str(), HasSubstr("Loaded 2 items from stock pile file\n"));
    // Seven is the number of main rows in the report: two of A, two of B and one each of C, D and
    // E. The summary says 9 because it adds D's two boxes from stock.
    EXPECT_THAT(out.str(), HasSubstr("✅ Created PalletView with 7 items\n"));
}

// A yes shows the folder with this run's report selected; a folder that does not open is
// warned of, and the run stays completed with its report and its success status.
TEST_F(RunDriverTest, OnlyAYesOpensTheExportFolderAndAFolderThatDoesNotOpenIsAWarning) {
    struct Case {
        bool answer;
        std::optional<std::string> open_failure;
        // Number of calls expected after the summary: none for a no, the "open" call for a yes,
        // and "open" plus a warning when opening throws.
        std::size_t after_summary;
    };
    const std::vector<Case> cases{
        {false, std::nullopt, 0},
        {true, std::nullopt, 1},
        {true, "Could not open the folder: no program is set to open folders", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.open_failure.value_or(c.answer ? "yes" : "no"));
        // Removes the report of the case before, so that the count of directory entries at the end
        // sees this run's files only.
        fs::remove_all(export_path);
        view.calls.clear();
        view.answer = c.answer;
        view.open_failure = c.open_failure;

        const RunOutcome outcome = run();

        ASSERT_EQ(outcome.result, RunOutcome::Kind::completed);
        ASSERT_TRUE(outcome.report_path);
        EXPECT_TRUE(fs::is_regular_file(*outcome.report_path));
        expect_buttons_framed();
        const auto inner = inner_calls();
        // Eight stage calls, the success status and the summary make ten, so indexes 8 and 9 are
        // fixed and whatever follows begins at 10. The ASSERT keeps that indexing inside the
        // vector.
        ASSERT_THAT(inner, SizeIs(10u + c.after_summary));
        EXPECT_EQ(inner[8], kCompleted);
        EXPECT_EQ(inner[9], summary(2, 2, 3, 1, 1, 9, 1, 1, 2, export_path));
        std::vector<std::string> after(inner.begin() + 10, inner.end());
        std::vector<std::string> expected;
        // The view records "open" before it throws, so a folder that does not open still leaves
        // this line, with the warning after it.
        if (c.answer)
            expected.push_back("open " + export_path + " selecting " + *outcome.report_path);
        if (c.open_failure)
            expected.push_back("warning Open Folder Warning: " + *c.open_failure);
        EXPECT_THAT(after, ElementsAreArray(expected));
        EXPECT_THAT(view.with_prefix("status accent"), IsEmpty());
        EXPECT_THAT(view.with_prefix("error "), IsEmpty());
        // The empty braces stand for the end iterator. One entry means the report is there and
        // nothing else was left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(export_path), {}), 1);
    }
}

TEST_F(RunDriverTest, MissingMainColumnsStopTheRunWithEveryHeaderListed) {
    // The first row has an article column but nothing for pallet or box, so exactly those two are
    // named as missing. The spaces around Omschrijving check that headers are listed as they stand
    // in the workbook, untrimmed.
    test::write_xlsx(main_path,
                     {{T("Menge"), T("Artikelnr"), T(" Omschrijving ")}, {N(1), T("A"), T("x")}});

    const RunOutcome outcome = run();

    EXPECT_EQ(outcome.result, RunOutcome::Kind::column_detection);
    EXPECT_FALSE(outcome.report_path);
    expect_buttons_framed();
    // The status line says the run failed, as on the failure path.
    EXPECT_THAT(inner_calls(),
                ElementsAre(kDetecting, "events", kFailed,
                            "error Column Detection Failed: Could not detect required columns: "
                            "pallet, rma_box\n\nCOLUMNS FOUND IN YOUR FILE:\n• Menge\n"
                            "• Artikelnr\n•  Omschrijving \n\n"
                            "Please check if your Excel file contains these columns."));
    // The stock file is selected and readable here, yet the run must say nothing about it once the
    // main columns are missing. The export folder must not have been created either.
    EXPECT_THAT(out.str(), Not(HasSubstr("stock file")));
    EXPECT_FALSE(fs::exists(export_path));
}

TEST_F(RunDriverTest, StockProblemsWarnOnceAndTheRunGoesOnWithoutStock) {
    struct Case {
        std::string name;
        std::function<void(RunDriverTest&)> arrange;
        std::string out_line;  // the line written to out, up to its end or a reason
        std::string warning;   // the warning, up to its end or a reason
    };
    // The three cases fail at different points: columns not found, contents not readable, file not
    // there. The reader's own reason follows the second text and is not pinned, so the comparisons
    // below look only at the start of the warning and for a part of the console text.
    const std::vector<Case> cases{
        {"box column missing",
         [](RunDriverTest& t) {
             test::write_xlsx(t.stock_path, {{T("Artikelnr"), T("Locatie")}, {T("D"), T("L1")}});
         },
         "Missing columns in stock file: rma_box\n",
         "warning Stock File Warning: Stock file is missing required columns: rma_box"},
        {"not a workbook",
         [](RunDriverTest& t) { test::write_bytes(t.stock_path, "not a workbook at all"); },
         "Error: Could not read stock file: Error reading Excel file: ",
         "warning Stock File Warning: Could not read stock file: Error reading Excel file: "},
        {"chosen, then deleted", [](RunDriverTest& t) { fs::remove(t.stock_path); },
         "Error: Could not read stock file: Stock file not found: " + stock_path + "\n",
         "warning Stock File Warning: Could not read stock file: Stock file not found: " +
             stock_path},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the workbooks the previous case overwrote or deleted; it must come before
        // arrange, which would otherwise be undone. A new view also drops the old calls, and out
        // is cleared so that the check for "Loaded " concerns this run alone.
        SetUp();
        view = test::recording_view{};
        out.str("");
        c.arrange(*this);

        EXPECT_EQ(run().result, RunOutcome::Kind::completed);

        expect_buttons_framed();
        const auto inner = inner_calls();
        // One call more than in a clean run: the warning at index 4, right after the stock stage's
        // "events". The summary therefore moves from index 9 to 10.
        ASSERT_THAT(inner, SizeIs(11u));
        EXPECT_THAT(std::vector<std::string>(inner.begin(), inner.begin() + 4),
                    ElementsAre(kDetecting, "events", kLoadingStock, "events"));
        EXPECT_THAT(inner[4], StartsWith(c.warning));
        // D's box joins E's in RED, which makes 2, and ORANGE drops to 0. The total is then 7,
        // equal to the report's rows, and no box is to be fetched from stock.
        EXPECT_THAT(view.with_prefix("warning "), SizeIs(1));
        // Without stock, D's lone 1/3 is incomplete.
        EXPECT_EQ(inner[10], summary(2, 2, 0, 2, 1, 7, 1, 1, 0, export_path));
        EXPECT_THAT(out.str(), HasSubstr(c.out_line));
        EXPECT_THAT(out.str(), Not(HasSubstr("Loaded ")));
    }
}

TEST_F(RunDriverTest, LeftOutRowsAreCountedInTheSummaryAndOnTheConsoleOnlyWhenThereAreAny) {
    struct Case {
        const char* name;
        std::vector<std::vector<CellValue>> rows;  // below the header row
        int skipped;
    };
    // In the second case A's 1/1 is left out because A's largest total is 2, and so is B's first
    // row, which has no label. B's 1/1 stays as the single WHITE part, giving 2 GREEN, 1 WHITE and
    // 2 rows left out.
    const std::vector<Case> cases = {
        {"none left out", {{T("P1"), T("A"), T("1/2")}, {T("P1"), T("A"), T("2/2")}}, 0},
        {"two left out",
         {{T("P1"), T("A"), T("1/2")},
          {T("P1"), T("A"), T("2/2")},
          {T("P1"), T("A"), T("1/1")},
          {T("P1"), T("B"), test::E()},
          {T("P1"), T("B"), T("1/1")}},
         2},
    };
    // Without a stock file no box can be added from outside, so the counts come from the rows of
    // the case alone.
    state.stock_file.reset();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<CellValue>> rows = {{T("Pallet"), T("Artikelnr"), T("RMA Box")}};
        rows.insert(rows.end(), c.rows.begin(), c.rows.end());
        test::write_xlsx(main_path, rows);
        view.calls.clear();
        out.str("");

        ASSERT_EQ(run().result, RunOutcome::Kind::completed);
        // Only the case with rows left out contains B's valid 1/1, so the WHITE count follows from
        // skipped: 0 or 1, and the total is 2 or 3.
        const int white = c.skipped == 0 ? 0 : 1;
        EXPECT_THAT(view.calls, ::testing::Contains(summary(2, 0, 0, 0, white, 2 + white, c.skipped,
                                                            0, 0, export_path)));
        const std::string colors = white == 0 ? "{'GREEN': 2}" : "{'GREEN': 2, 'WHITE': 1}";
        const std::string console =
            "   Color summary: " + colors + "\n" +
            (c.skipped == 0 ? std::string()
                            : "   Rows not in the report: " + std::to_string(c.skipped) +
                                  " (sheet Skipped rows)\n");
        // Matching the end of the text also proves the absence of the line: with nothing left out,
        // the color summary has to be the last thing written.
        EXPECT_THAT(out.str(), EndsWith(console));
    }
}

TEST_F(RunDriverTest, WorkListsAreCountedInTheSummaryAndOnTheConsoleOnlyWhenThereAreAny) {
    struct Case {
        const char* name;
        std::vector<std::vector<CellValue>> rows;  // below the header row
        bool stock;
        // The case tables fill these by position, so their order matters. RED and WHITE have no
        // field because no case produces them, which is also why the total below is the sum of
        // three colors.
        int green, yellow, orange, skipped, moves, from_stock;
        std::vector<std::string> sheets;
    };
    // A set split over two pallets gives one move, and D's lone 1/3 gives two boxes from the
    // fixture's stock workbook. The sheets are expected in the order Skipped rows, Moves, From
    // stock after PalletView, and a sheet without lines must not exist.
    const std::vector<Case> cases = {
        {"no line",
         {{T("P1"), T("A"), T("1/2")}, {T("P1"), T("A"), T("2/2")}},
         false,
         2,
         0,
         0,
         0,
         0,
         0,
         {"PalletView"}},
        {"a box to move, after a row left out",
         {{T("P1"), T("A"), T("1/2")}, {T("P2"), T("A"), T("2/2")}, {T("P1"), T("B"), T("x")}},
         false,
         0,
         2,
         0,
         1,
         1,
         0,
         {"PalletView", "Skipped rows", "Moves"}},
        {"boxes from stock only",
         {{T("P2"), T("D"), T("1/3")}},
         true,
         0,
         0,
         3,
         0,
         0,
         2,
         {"PalletView", "From stock"}},
        {"both",
         {{T("P1"), T("B"), T("1/2")}, {T("P2"), T("B"), T("2/2")}, {T("P2"), T("D"), T("1/3")}},
         true,
         0,
         2,
         3,
         0,
         1,
         2,
         {"PalletView", "Moves", "From stock"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<CellValue>> rows = {{T("Pallet"), T("Artikelnr"), T("RMA Box")}};
        rows.insert(rows.end(), c.rows.begin(), c.rows.end());
        test::write_xlsx(main_path, rows);
        // Set in both directions, since the state carries over from case to case: a run with stock
        // would otherwise leave its file selected for the next one.
        if (c.stock)
            state.stock_file = stock_path;
        else
            state.stock_file.reset();
        view.calls.clear();
        out.str("");

        const RunOutcome outcome = run();
        ASSERT_EQ(outcome.result, RunOutcome::Kind::completed);
        const int total = c.green + c.yellow + c.orange;
        EXPECT_THAT(view.calls,
                    ::testing::Contains(summary(c.green, c.yellow, c.orange, 0, 0, total, c.skipped,
                                                c.moves, c.from_stock, export_path)));
        // Starts with the line break that ends the color summary. Together with the "}" put before
        // it in the comparison, it leaves no room for an unexpected line between the colors and
        // the work lists.
        std::string console = "\n";
        if (c.skipped > 0)
            console += "   Rows not in the report: " + std::to_string(c.skipped) +
                       " (sheet Skipped rows)\n";
        if (c.moves > 0)
            console += "   Boxes to move: " + std::to_string(c.moves) + " (sheet Moves)\n";
        if (c.from_stock > 0)
            console +=
                "   Boxes from stock: " + std::to_string(c.from_stock) + " (sheet From stock)\n";
        EXPECT_THAT(out.str(), EndsWith("}" + console));
#ifndef _WIN32  // openpyxl reads the file
        EXPECT_EQ(test::inspect_xlsx(*outcome.report_path).sheets, c.sheets);
#endif
    }
}

#ifndef _WIN32  // openpyxl reads the file
TEST_F(RunDriverTest, WorkListSheetsSayWhatToCarryWhere) {
    // B's 2/2 goes to P1, where 1/2 is; D is gathered on P2 from the stock pile's L1 and L2.
    const RunOutcome outcome = run();
    ASSERT_EQ(outcome.result, RunOutcome::Kind::completed);
    // Text cells come back from the inspection in quotes. A Moves line reads from pallet, article,
    // box, to pallet; a From stock line reads location, article, box, to pallet.
    const std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>> sheets = {
        {"Moves", {{"\"P2\"", "\"B\"", "\"2/2\"", "\"P1\""}}},
        {"From stock",
         {{"\"L1\"", "\"D\"", "\"2/3\"", "\"P2\""}, {"\"L2\"", "\"D\"", "\"3/3\"", "\"P2\""}}},
    };
    for (const auto& [name, rows] : sheets) {
        SCOPED_TRACE(name);
        const test::InspectedWorkbook sheet = test::inspect_xlsx(*outcome.report_path, name);
        ASSERT_TRUE(sheet.ok);
        // One row more than the expected lines, for the header. This catches surplus lines, which
        // the cell by cell comparison below would not look at.
        EXPECT_EQ(sheet.max_row, static_cast<int>(rows.size() + 1));
        for (std::size_t r = 0; r < rows.size(); ++r) {
            for (std::size_t c = 0; c < 4; ++c) {
                // Builds the cell reference from zero-based indexes: the column letter counts from
                // A, and the row is r + 2 because row 1 holds the headers. For r = 1 and c = 2
                // that is C3.
                std::string ref(1, static_cast<char>('A' + c));
                ref.append(std::to_string(r + 2));
                EXPECT_EQ(sheet.at(ref).value, rows[r][c]) << ref;
            }
        }
    }
}
#endif

TEST_F(RunDriverTest, TitleRowsAboveTheHeadersOfBothWorkbooksArePassedOver) {
    // The headers stand in row 3 here, below a title and an empty row, and in row 2 of the stock
    // workbook, whose title fills two cells. D has 1/3 and 2/3 on P1 and gets 3/3 from stock:
    // ORANGE 3, one box to fetch, nothing to move.
    test::write_xlsx(main_path, {{T("Lagerbestand KW 12")},
                                 {},
                                 {T("Pallet"), T("Artikelnr"), T("RMA Box")},
                                 {T("P1"), T("D"), T("1/3")},
                                 {T("P1"), T("D"), T("2/3")}});
    test::write_xlsx(stock_path, {{T("Stock pile"), T("Halle 3")},
                                  {T("Artikelnr"), T("RMA Box"), T("Locatie")},
                                  {T("D"), T("3/3"), T("L9")}});

    ASSERT_EQ(run().result, RunOutcome::Kind::completed);
    EXPECT_THAT(view.calls, ::testing::Contains(summary(0, 0, 3, 0, 0, 3, 0, 0, 1, export_path)));
    // The listing starting with Pallet and Artikelnr shows that the header row was taken as the
    // source of the column names, not the title above it.
    EXPECT_THAT(out.str(), HasSubstr("Available columns in main file:\n  1. 'Pallet'\n"));
    EXPECT_THAT(out.str(), HasSubstr("Available columns in stock file:\n  1. 'Artikelnr'\n"));
}

#ifndef _WIN32  // openpyxl reads the file
TEST_F(RunDriverTest, SkippedRowsSheetNumbersRowsAsTheSpreadsheetShowsThem) {
    // The empty rows are there to separate the spreadsheet's numbering from a count of filled
    // rows: the two faulty rows are 8 and 9 in the spreadsheet, though only the fifth and sixth
    // that hold anything. Empty rows themselves are not reported as skipped.
    test::write_xlsx(main_path, {{T("Inventur KW 12")},
                                 {T("Pallet"), T("Artikelnr"), T("RMA Box")},
                                 {T("P1"), T("A"), T("1/2")},
                                 {},
                                 {T(""), T("A"), T("2/2")},
                                 {},
                                 {},
                                 {N(4), T(" B "), T("2/3a")},
                                 {T("P1"), T("A"), T("01/2")}});
    state.stock_file.reset();

    const RunOutcome outcome = run();
    ASSERT_EQ(outcome.result, RunOutcome::Kind::completed);
    const test::InspectedWorkbook report = test::inspect_xlsx(*outcome.report_path);
    ASSERT_TRUE(report.ok);
    // The box on the empty-text pallet goes to P1.
    EXPECT_EQ(report.sheets, (std::vector<std::string>{"PalletView", "Skipped rows", "Moves"}));
    EXPECT_EQ(report.active, "PalletView");
    EXPECT_EQ(report.at("A3").type, "empty");  // the empty-text pallet: an empty cell, last
    // The row names where the other box of the set is: next to the box 2/2 without a pallet stands
    // 1/2 on P1.
    EXPECT_EQ(report.at("F3").value, "\"1/2: P1\"");

    const test::InspectedWorkbook sheet = test::inspect_xlsx(*outcome.report_path, "Skipped rows");
    ASSERT_TRUE(sheet.ok);
    // The row number and the numeric pallet 4 are stored as numbers, so they come back without
    // quotes. The article " B " is listed trimmed, while the box label is shown as it was written.
    const std::vector<std::vector<std::string>> expected = {
        {"8", "4", "\"B\"", "\"2/3a\"", "\"Not a label current/total\""},
        {"9", "\"P1\"", "\"A\"", "\"01/2\"", "\"Written differently from 1/2\""},
    };
    EXPECT_EQ(sheet.max_row, 3);
    for (std::size_t r = 0; r < expected.size(); ++r) {
        for (std::size_t c = 0; c < 5; ++c) {
            std::string ref(1, static_cast<char>('A' + c));
            ref.append(std::to_string(r + 2));
            EXPECT_EQ(sheet.at(ref).value, expected[r][c]) << ref;
        }
    }
}
#endif

TEST_F(RunDriverTest, NoReportRowTellsTheReasonsOfTheRowsNotUsed) {
    struct Case {
        const char* name;
        std::vector<std::vector<CellValue>> rows;  // below the header row
        std::string message;
    };
    const std::string kNoReport = "Failed to create PalletView report";
    // In the second case the stock holds a full set of D, but none of the four main rows is
    // usable, so there is still no report. The two 02/03 rows are counted under one reason, which
    // names the accepted spelling 2/3; 1/1 falls short of the largest total, 3.
    const std::vector<Case> cases = {
        {"labels a CSV import turned into dates",
         {{T("P1"), T("A"), test::D(45658)}, {T("P1"), T("A"), test::D(45689)}},
         kNoReport + "\n\nRows not used, by reason: RMA box is a date, not a label: 2"},
        {"only boxes to fetch from stock, in the order of the first row",
         {{T("P1"), T("D"), T("02/03")},
          {T("P1"), T("D"), T("1/1")},
          {T("P1"), T("D"), T(" 1 / 3")},
          {T("P1"), T("D"), T("02/03")}},
         kNoReport +
             "\n\nRows not used, by reason: Written differently from 2/3: 2; "
             "Total below the article's largest total (3): 1; Written differently from 1/3: 1"},
    };
    // SetUp has already selected this path, so replacing the file is enough. There is no location
    // column, and the run is still expected to use the boxes.
    test::write_xlsx(stock_path, {{T("Artikelnr"), T("RMA Box")},
                                  {T("D"), T("1/3")},
                                  {T("D"), T("2/3")},
                                  {T("D"), T("3/3")}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<CellValue>> rows = {{T("Pallet"), T("Artikelnr"), T("RMA Box")}};
        rows.insert(rows.end(), c.rows.begin(), c.rows.end());
        test::write_xlsx(main_path, rows);
        view.calls.clear();

        EXPECT_EQ(run().result, RunOutcome::Kind::failed);
        EXPECT_THAT(view.calls, ::testing::Contains("error Analysis Failed: Error during "
                                                    "analysis:\n\n" +
                                                    c.message));
    }
}

TEST_F(RunDriverTest, NoValidBoxFailsTheRunAfterTheExportFolderIsCreated) {
    // 0/3 has the form of a label but its current box is below 1, and 0.5 is a number, so each row
    // fails for a reason of its own. Both reasons must appear in the message.
    test::write_xlsx(main_path, {{T("Pallet"), T("Artikelnr"), T("RMA Box")},
                                 {T("P1"), T("A"), T("0/3")},
                                 {T("P1"), T("B"), N(0.5)}});

    const RunOutcome outcome = run();

    EXPECT_EQ(outcome.result, RunOutcome::Kind::failed);
    EXPECT_FALSE(outcome.report_path);
    expect_buttons_framed();
    const auto inner = inner_calls();
    // The run passes all four stage statuses and fails while generating: eight stage calls, the
    // failure status and the error dialog. The last four start at index 6.
    ASSERT_THAT(inner, SizeIs(10u));
    EXPECT_THAT(std::vector<std::string>(inner.begin() + 6, inner.end()),
                ElementsAre(kGenerating, "events", kFailed,
                            "error Analysis Failed: Error during analysis:\n\n"
                            "Failed to create PalletView report\n\n"
                            "Rows not used, by reason: Current box outside 1 to the total: 1; "
                            "RMA box is a number, not a label: 1"));
    // The folder is made before the rows turn out to be unusable, so it stays behind; being empty,
    // it shows that no partial report was left.
    EXPECT_TRUE(fs::is_directory(export_path));
    EXPECT_TRUE(fs::is_empty(export_path));
}

TEST_F(RunDriverTest, MainWorkbookFailuresEndOnTheFailurePath) {
    struct Case {
        std::string name;
        std::function<void(RunDriverTest&)> arrange;
    };
    const std::vector<Case> cases{
        {"not a workbook", [](RunDriverTest& t) { test::write_bytes(t.main_path, "PK garbage"); }},
        {"header row only",
         [](RunDriverTest& t) {
             // A workbook that opens but has no data below its headers ends with the same message
             // prefix as a broken file.
             test::write_xlsx(t.main_path, {{T("Pallet"), T("Artikelnr"), T("RMA Box")}});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        view = test::recording_view{};
        c.arrange(*this);

        EXPECT_EQ(run().result, RunOutcome::Kind::failed);

        expect_buttons_framed();
        const auto inner = inner_calls();
        // The failure comes in the first stage, so no stock, analysis or report status may appear,
        // although a valid stock file is selected. The missing export folder confirms the early
        // end.
        ASSERT_THAT(inner, SizeIs(4u));
        EXPECT_THAT(std::vector<std::string>(inner.begin(), inner.begin() + 3),
                    ElementsAre(kDetecting, "events", kFailed));
        EXPECT_THAT(inner[3], StartsWith("error Analysis Failed: Error during analysis:\n\n"
                                         "Error reading Excel file: "));
        EXPECT_FALSE(fs::exists(export_path));
    }
}

TEST_F(RunDriverTest, ExportFolderThatCannotBeCreatedFailsWithTheReasonAndLosesNothing) {
    const fs::path blocker = dir.path() / "blocker";
    test::write_bytes(blocker.string(), "an earlier file");
    // Covers a file standing where the folder should be, and a file standing where its parent
    // should be. In neither case can a directory be created.
    for (const fs::path& folder : {blocker, blocker / "export"}) {
        SCOPED_TRACE(folder.string());
        view.calls.clear();
        state.output_path = folder.string();

        EXPECT_EQ(run().result, RunOutcome::Kind::failed);

        expect_buttons_framed();
        const auto inner = inner_calls();
        // Six calls for the first three stages, then the failure status and the dialog. The
        // generating status is absent, so the folder has to be created before that stage is
        // announced.
        ASSERT_THAT(inner, SizeIs(8u));
        EXPECT_EQ(inner[6], kFailed);
        const std::string prefix =
            "error Analysis Failed: Error during analysis:\n\n"
            "Cannot create export folder '" +
            folder.string() + "': ";
        EXPECT_THAT(inner[7], StartsWith(prefix));
        // StartsWith alone would accept a message that ends after the colon, so the length check
        // demands some text for the reason.
        EXPECT_GT(inner[7].size(), prefix.size()) << "the reason is missing";
        EXPECT_EQ(read_all(blocker), "an earlier file");
    }
}

// The stock workbook is read while the main one is: its progress still reaches the view under
// the stock stage, and a stop during the main read ends the run before any stock stage.
TEST_F(RunDriverTest, TheStockReadStartedEarlyReportsInItsStageAndStopsWithTheRun) {
    EXPECT_EQ(run().result, RunOutcome::Kind::completed);
    ASSERT_TRUE(view.progress.contains("Reading stock pile"));
    const auto [done, total] = view.progress.find("Reading stock pile")->second;
    EXPECT_GT(total, 0u);
    EXPECT_EQ(done, total);

    // The new view drops the first run's progress; without that, the check at the end would find
    // the stock entry from the completed run. The hook is set afterwards because the assignment
    // clears it too.
    view = test::recording_view{};
    view.during_progress = [this](std::string_view stage, std::uint64_t) {
        if (stage == "Reading main workbook")
            view.stop = true;
    };
    EXPECT_EQ(run().result, RunOutcome::Kind::stopped);
    expect_buttons_framed();
    // The early stock read must leave no trace: neither its status nor its progress may reach the
    // view before its own stage begins.
    EXPECT_THAT(inner_calls(), ElementsAre(kDetecting, "events"));
    EXPECT_FALSE(view.progress.contains("Reading stock pile"));
}

TEST_F(RunDriverTest, NoFailureEscapesTheRun) {
    struct Case {
        std::string name;
        std::function<void()> fail;
        std::string message;
    };
    // The three cases need different handling: an exception that carries its own text, one that
    // gets a fixed message, and a thrown int that only a catch-all handler can take.
    const std::vector<Case> cases{
        {"Error", [] { throw Error("Broken pipe to the toolkit"); }, "Broken pipe to the toolkit"},
        {"bad_alloc", [] { throw std::bad_alloc(); }, "Out of memory"},
        {"not an exception", [] { throw 42; }, "Unknown error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view = test::recording_view{};
        // The third "events" call belongs to the analysis stage, after detecting and loading
        // stock, so the throw hits a run in full progress. The count starts at 1 again because the
        // view was just replaced.
        view.during_events = [&c](int n) {
            if (n == 3)
                c.fail();
        };

        // Declared outside the macro so that the result is still in scope for the checks after it.
        RunOutcome outcome;
        EXPECT_NO_THROW(outcome = run());

        EXPECT_EQ(outcome.result, RunOutcome::Kind::failed);
        expect_buttons_framed();
        EXPECT_THAT(view.calls, ::testing::Contains("error Analysis Failed: Error during "
                                                    "analysis:\n\n" +
                                                    c.message));
    }
}

// A front end may clear or change its selection while the run goes on; the run keeps the
// files it started with.
TEST_F(RunDriverTest, TheRunKeepsTheSelectionItStartedWith) {
    // The first "events" call comes during column detection, the second after the stock stage is
    // announced. Changing the selection at both points catches a run that reads the state again at
    // either stage.
    for (const int n : {1, 2}) {
        SCOPED_TRACE(n);
        view = test::recording_view{};
        view.during_events = [this, n](int events) {
            // Clears the main file and points the stock file at one the test never writes; only
            // the output path is kept. Full stock counts in the summary then show that the first
            // selection was used.
            if (events == n)
                state = AppState{std::nullopt, dir.file("other.xlsx"), state.output_path};
        };
        EXPECT_EQ(run().result, RunOutcome::Kind::completed);
        EXPECT_THAT(view.calls,
                    ::testing::Contains(summary(2, 2, 3, 1, 1, 9, 1, 1, 2, export_path)));
        // The hook has overwritten the state, so the selection is put back for the next value of
        // n.
        state.main_file = main_path;
        state.stock_file = stock_path;
    }
}

TEST_F(RunDriverTest, EveryStageReportsItsProgressFromZeroUpToTheWhole) {
    std::map<std::string, std::uint64_t, std::less<>> first;
    view.during_progress = [&first](std::string_view stage, std::uint64_t done) {
        // emplace does nothing when the key is already there, so the map keeps the first value
        // reported in a stage, while view.progress keeps the last.
        first.emplace(std::string(stage), done);
    };
    ASSERT_EQ(run().result, RunOutcome::Kind::completed);
    for (const char* stage :
         {"Reading main workbook", "Reading stock pile", "Matching sets", "Writing report"}) {
        SCOPED_TRACE(stage);
        const auto it = view.progress.find(stage);
        ASSERT_NE(it, view.progress.end());
        // A total above 0 gives the next comparison its meaning, since 0 of 0 would also count as
        // finished.
        EXPECT_GT(it->second.second, 0u);
        EXPECT_EQ(it->second.first, it->second.second);
        EXPECT_EQ(first.at(stage), 0u);
    }
}

// A stop asked for in any stage ends the run at the stage's next progress point: no dialog,
// no status after the stage's own, no report and no temporary file, the buttons handed back.
TEST_F(RunDriverTest, AStopInAnyStageEndsTheRunWithoutDialogOrReport) {
    struct Case {
        std::string stage;
        std::string last_status;
    };
    const std::vector<Case> cases{
        {"Reading main workbook", kDetecting},
        {"Reading stock pile", kLoadingStock},
        {"Matching sets", kAnalyzing},
        {"Writing report", kGenerating},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        view = test::recording_view{};
        // Raises the flag at the first progress report of the chosen stage. The stock read may
        // start during the main one, but it reports only in its own stage, hence the loading
        // status as the last one for that case.
        view.during_progress = [this, &c](std::string_view stage, std::uint64_t) {
            if (stage == c.stage)
                view.stop = true;
        };

        const RunOutcome outcome = run();

        EXPECT_EQ(outcome.result, RunOutcome::Kind::stopped);
        EXPECT_FALSE(outcome.report_path);
        expect_buttons_framed();
        const auto statuses = view.with_prefix("status ");
        ASSERT_FALSE(statuses.empty());
        EXPECT_EQ(statuses.back(), c.last_status);
        // Prefixes match from the start of a line, so "warning " finds dialogs and skips the
        // "status warning" lines that are present in these runs.
        for (const char* dialog : {"warning ", "error ", "ask ", "open "})
            EXPECT_THAT(view.with_prefix(dialog), IsEmpty());
        // Whether the folder exists depends on how far the run got, as it is created only after
        // the analysis. Where it does exist, it has to be empty.
        if (fs::exists(export_path)) {
            EXPECT_TRUE(fs::is_empty(export_path));
        }
    }
}

}  // namespace
}  // namespace yov
