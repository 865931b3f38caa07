// The report's own workbook writer against libxlsxwriter, the reference it reproduces: every
// part but the time stamps byte for byte, and numbers that read back exactly.
#include "xlsx_writer/workbook_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "inspected_workbook.h"
#include "pallet_view_sheet.h"
#include "recorded_progress.h"
#include "reference_workbook.h"
#include "report/pallet_report.h"
#include "report_rows.h"
#include "report_writer.h"
#include "skipped_rows_sheet.h"
#include "test_files.h"
#include "work_list_report.h"
#include "work_list_sheets.h"

namespace yov {
namespace {

namespace fs = std::filesystem;
using test::B;
using test::D;
using test::E;
using test::N;
using test::T;
using S = StatusValue;

// A second sheet of given rows, unfilled, as a report's list of rows left out is.
class ListedRows final : public SheetRows {
  public:
    // Takes the rows by value and moves them in, so a caller that still needs its own table passes
    // a copy, as the skipped rows test does with its cells.
    explicit ListedRows(std::vector<std::vector<SheetCell>> rows) : rows_(std::move(rows)) {}
    std::size_t size() const override { return rows_.size(); }
    // Replaces the whole content of cells, so nothing of the row before is left over when a row is
    // shorter. The optional last parameter is left as the caller set it, which is what makes the
    // rows unfilled. The index is not checked: i must be below size().
    void row(std::size_t i, std::vector<SheetCell>& cells,
             std::optional<std::uint32_t>&) const override {
        cells = rows_[i];
    }

  private:
    std::vector<std::vector<SheetCell>> rows_;
};

// Both helpers are used only in a test that is compiled out on Windows; without maybe_unused that
// build could warn of unused functions.
[[maybe_unused]] SheetCell text(std::string_view t) {
    return {SheetCell::Kind::text, 0, t};
}
[[maybe_unused]] SheetCell number(double n) {
    return {SheetCell::Kind::number, n, {}};
}

PartEntries mixed_entries() {
    PartFields missing = make_entry(T("P2"), "R-1", "1/2", S::INCOMPLETE_SET);
    missing.Notes = "Incomplete set - Missing: 2/2.";
    PartFields stock = make_entry(T("STOCK"), "O-1", "2/2", S::NEEDED_FROM_STOCK);
    stock.Location = "A-01";
    return make_entries({
        make_entry(T("P2"), "Y-1", "2/2", S::COMPLETE_SET_SPLIT_PALLETS),
        make_entry(N(7), "G-1", "1/2", S::COMPLETE_SET),
        make_entry(T("P1"), "Y-1", "1/2", S::COMPLETE_SET_SPLIT_PALLETS),
        missing,
        make_entry(E(), "W & <1>", " 1/1 ", S::SINGLE_PART),
        make_entry(D(45000.5), "O-1", "1/2", S::COMPLETABLE_WITH_STOCK),
        stock,
        make_entry(B(false), "W-2", "1", S::SINGLE_PART),
    });
}

// Colors in another order of first use, and texts that must be cut, cleaned or escaped.
PartEntries awkward_entries() {
    return make_entries({
        make_entry(T("Q\x01\xFF"), std::string("bad\0\x0B", 5), "1/1", S::SINGLE_PART),
        make_entry(T(std::string(40000, 'p')), "A\r\nB\t", "1/1", S::SINGLE_PART),
        make_entry(D(45000.25), "R-9", "1/2", S::INCOMPLETE_SET),
        make_entry(D(1.5), "G-9", "1/1", S::COMPLETE_SET),
        make_entry(T("\x02"), "\xE2\x80\xA6 \"quoted\" 'x'", "1/1", S::SINGLE_PART),
    });
}

// Many rows with long texts, so that the sheet spans many compressed chunks.
PartEntries many_entries() {
    std::vector<PartFields> entries;
    for (int i = 0; i < 30000; ++i) {
        std::string article = "ARTICLE-";
        article += std::to_string(i);
        article.append(static_cast<std::size_t>(i % 40), 'x');
        std::string pallet = "P";
        pallet += std::to_string(i % 977);
        entries.push_back(make_entry(i % 3 == 0 ? N(i % 501) : T(std::move(pallet)),
                                     std::move(article), i % 2 == 0 ? "1/2" : "2/2",
                                     S::COMPLETE_SET_SPLIT_PALLETS));
    }
    return make_entries(entries);
}

// Rows whose fills and date-time pallets first show far into the sheet, in many slices, so
// that slices written side by side must still number the styles in the order of first use.
PartEntries late_style_entries() {
    std::vector<PartFields> entries;
    for (int i = 0; i < 40000; ++i) {
        std::string article = "L";
        article += std::to_string(i % 1000);
        if (i < 30000) {
            entries.push_back(make_entry(N(i), article, "1/1", S::SINGLE_PART));
        } else if (i < 35000) {
            entries.push_back(make_entry(D(40000 + i % 50), article, "1/2", S::INCOMPLETE_SET));
        } else {
            entries.push_back(make_entry(i % 2 == 0 ? B(i % 4 == 0) : T("P" + std::to_string(i)),
                                         article, "1/1",
                                         i % 3 == 0 ? S::COMPLETE_SET : S::SINGLE_PART));
        }
    }
    return make_entries(entries);
}

// Checks the zip layout of our package first, then compares the unpacked parts by name and by
// content. The reference gets no layout check, as it serves only for its parts. A failed ASSERT
// leaves this helper but not the test that called it.
void expect_same_parts(const std::string& ours, const std::string& reference) {
    test::expect_strict_zip(ours);
    auto a = test::package_parts(ours);
    auto b = test::package_parts(reference);
    // Each stamp becomes the letter T in both packages, so the rest of core.xml, and the places
    // where stamps stand, are still compared.
    const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");
    for (auto* parts : {&a, &b}) {
        // Checked before the part is indexed, since operator[] would add an empty part where there
        // is none, and two packages both lacking it would then look alike.
        ASSERT_EQ(parts->count("docProps/core.xml"), 1u);
        (*parts)["docProps/core.xml"] =
            std::regex_replace((*parts)["docProps/core.xml"], stamp, "T");
    }
    std::vector<std::string> names_a, names_b;
    for (const auto& [name, content] : a) {
        names_a.push_back(name);
    }
    for (const auto& [name, content] : b) {
        names_b.push_back(name);
    }
    // Equal names are a precondition of the loop below: b[name] then finds a part that exists
    // instead of inserting an empty one.
    ASSERT_EQ(names_a, names_b);
    for (const auto& [name, content] : a) {
        const std::string& other = b[name];
        if (content != other) {
            // Finds the first differing byte. Where one part is the beginning of the other, this
            // stops at the end of the shorter one.
            std::size_t at = 0;
            while (at < content.size() && at < other.size() && content[at] == other[at]) {
                ++at;
            }
            // The excerpt starts 60 bytes before the difference, but not before the start of the
            // part, where the unsigned subtraction would wrap around. A difference at byte 200
            // shows bytes 140 to 299. As from never exceeds either size, substr does not throw.
            const std::size_t from = at < 60 ? 0 : at - 60;
            ADD_FAILURE() << name << " differs at byte " << at
                          << ":\n  ours:      " << content.substr(from, 160)
                          << "\n  reference: " << other.substr(from, 160);
        }
    }
}

TEST(WorkbookWriter, PartsMatchTheReferenceWriter) {
    struct Case {
        const char* what;
        PartEntries entries;
        unsigned threads;
    };
    for (const Case& c : {Case{"one row of each color and kind", mixed_entries(), 4},
                          Case{"texts to cut, clean and escape", awkward_entries(), 1},
                          Case{"many chunks, one thread", many_entries(), 1},
                          Case{"many chunks, two threads", many_entries(), 2},
                          Case{"many chunks, eight threads", many_entries(), 8},
                          Case{"styles first used late, one thread", late_style_entries(), 1},
                          Case{"styles first used late, eight threads", late_style_entries(), 8}}) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const ReportRows rows(c.entries);
        const PalletViewSheet sheet(rows, no_progress());
        write_workbook({sheet.sheet()}, dir.path() / "ours.xlsx", no_progress(), c.threads);
        test::write_reference_workbook({sheet.sheet()}, dir.file("reference.xlsx"));
        expect_same_parts(dir.file("ours.xlsx"), dir.file("reference.xlsx"));
    }
}

#ifndef _WIN32  // openpyxl reads the file
TEST(WorkbookWriter, SecondSheetMatchesTheReferenceWriter) {
    // The second sheet is unfilled: its empty cells are left out, its date-time cells get a
    // format of their own, its view is not the selected one, its filter name is quoted.
    const PartEntries entries = mixed_entries();
    const ReportRows rows(entries);
    const PalletViewSheet pallet_view(rows, no_progress());
    ListedRows listed({
        {number(3), text("P 1"), text("A-1"), {}, text("No RMA box")},
        {number(9),
         {SheetCell::Kind::date_time, 45000.75, {}},
         text("A-2"),
         number(2),
         text("RMA box is a number, not a label")},
        {number(12),
         {SheetCell::Kind::boolean, 1, {}},
         text(""),
         text(" 1/2 "),
         text("Written differently from 1/2")},
    });
    WorkbookSheet skipped{"Skipped rows",
                          {"Row", "Pallet", "Artikelnr", "RMABox", "Reason"},
                          {5, 8, 11, 8, 34},
                          &listed,
                          0,
                          {}};
    test::TempDir dir;
    write_workbook({pallet_view.sheet(), skipped}, dir.path() / "ours.xlsx", no_progress(), 3);
    test::write_reference_workbook({pallet_view.sheet(), skipped}, dir.file("reference.xlsx"));
    expect_same_parts(dir.file("ours.xlsx"), dir.file("reference.xlsx"));
    const auto book = test::inspect_xlsx(dir.file("ours.xlsx"));
    EXPECT_EQ(book.sheets, (std::vector<std::string>{"PalletView", "Skipped rows"}));
}
#endif

TEST(WorkbookWriter, ReportWithSkippedRowsMatchesTheReferenceWriter) {
    // The report as it is written, its second sheet of left-out rows made here as the
    // reference writer gets it.
    const PartEntries entries = mixed_entries();
    const std::vector<SkippedRow> skipped = {
        {3, 4, T("P1"), "A-1", E(), "No RMA box"},
        {5, 6, D(45000.75), "A-2", N(2), "RMA box is a number, not a label"},
        {6, 9, N(0.30000000000000004), "", T(" 1/2 "), "Written differently from 1/2"},
        {8, 12, B(true), "A & B", D(44000), "RMA box is a date, not a label"},
    };
    const ReportRows rows(entries, skipped);
    test::TempDir dir;
    write_report_workbook(rows, dir.path() / "ours.xlsx", no_progress());

    std::vector<std::array<CellValue, 5>> values;
    std::vector<std::vector<SheetCell>> cells;
    for (const SkippedRow& row : skipped) {
        values.push_back(skipped_row_cells(row));
    }
    for (const auto& row : values) {
        cells.emplace_back();
        for (const CellValue& value : row) {
            cells.back().push_back(sheet_cell(value));
        }
    }
    ListedRows listed(cells);
    WorkbookSheet second{std::string(kSkippedRowsSheetName),
                         {kSkippedRowsHeaders.begin(), kSkippedRowsHeaders.end()},
                         {},
                         &listed,
                         0,
                         {}};
    for (const std::size_t width : skipped_rows_widths(skipped)) {
        second.widths.push_back(static_cast<double>(width));
    }
    const PalletViewSheet pallet_view(rows, no_progress());
    test::write_reference_workbook({pallet_view.sheet(), second}, dir.file("reference.xlsx"));
    // The number 0.30000000000000004 reads 0.3 in the reference: compare the rest.
    test::expect_strict_zip(dir.file("ours.xlsx"));
    auto ours = test::package_parts(dir.file("ours.xlsx"));
    auto reference = test::package_parts(dir.file("reference.xlsx"));
    ASSERT_EQ(ours.count("xl/worksheets/sheet2.xml"), 1u);
    const std::string exact = "<v>0.30000000000000004</v>";
    const std::size_t at = ours["xl/worksheets/sheet2.xml"].find(exact);
    ASSERT_NE(at, std::string::npos);
    ours["xl/worksheets/sheet2.xml"].replace(at, exact.size(), "<v>0.3</v>");
    for (const char* name :
         {"[Content_Types].xml", "_rels/.rels", "docProps/app.xml", "xl/_rels/workbook.xml.rels",
          "xl/styles.xml", "xl/theme/theme1.xml", "xl/workbook.xml", "xl/worksheets/sheet1.xml",
          "xl/worksheets/sheet2.xml"}) {
        EXPECT_EQ(ours[name], reference[name]) << name;
    }
    EXPECT_EQ(ours.size(), reference.size());
}

// The sheets of left-out rows as the reference writer gets them.
class SkippedRowsAsListed {
  public:
    explicit SkippedRowsAsListed(const std::vector<SkippedRow>& skipped) {
        for (const SkippedRow& row : skipped) {
            values_.push_back(skipped_row_cells(row));
        }
        std::vector<std::vector<SheetCell>> cells;
        for (const auto& row : values_) {
            cells.emplace_back();
            for (const CellValue& value : row) {
                cells.back().push_back(sheet_cell(value));
            }
        }
        listed_ = std::make_unique<ListedRows>(std::move(cells));
        sheet_ = {std::string(kSkippedRowsSheetName),
                  {kSkippedRowsHeaders.begin(), kSkippedRowsHeaders.end()},
                  {},
                  listed_.get(),
                  0,
                  {}};
        for (const std::size_t width : skipped_rows_widths(skipped)) {
            sheet_.widths.push_back(static_cast<double>(width));
        }
    }
    const WorkbookSheet& sheet() const { return sheet_; }

  private:
    std::vector<std::array<CellValue, 5>> values_;
    std::unique_ptr<ListedRows> listed_;
    WorkbookSheet sheet_;
};

TEST(WorkbookWriter, ReportWithWorkListsMatchesTheReferenceWriter) {
    // All four sheets; the work lists' sheets hold date-time, boolean, number and text pallets,
    // empty cells and a date-time style of their own, unfilled.
    const test::FourSheetReport report = test::four_sheet_report();
    const ReportRows rows(report.entries, report.skipped);
    test::TempDir dir;
    write_report_workbook(rows, report.work_lists, dir.path() / "ours.xlsx", no_progress());

    const PalletViewSheet pallet_view(rows, no_progress());
    const SkippedRowsAsListed skipped(report.skipped);
    const WorkListSheet moves(report.entries, report.work_lists.moves, WorkList::moves);
    const WorkListSheet from_stock(report.entries, report.work_lists.from_stock,
                                   WorkList::from_stock);
    test::write_reference_workbook(
        {pallet_view.sheet(), skipped.sheet(), moves.sheet(), from_stock.sheet()},
        dir.file("reference.xlsx"));
    expect_same_parts(dir.file("ours.xlsx"), dir.file("reference.xlsx"));
    EXPECT_EQ(test::package_parts(dir.file("ours.xlsx")).count("xl/worksheets/sheet4.xml"), 1u);
}

TEST(WorkbookWriter, AutofiltersOfManySheetsAreListedInTheReferenceWritersOrder) {
    // By the name as a formula writes it, quoted or not, whatever the case. With enough
    // threads the sheets after the first are compressed beside it; the parts are the same.
    const PartEntries entries = mixed_entries();
    const ReportRows rows(entries);
    const PalletViewSheet pallet_view(rows, no_progress());
    std::vector<WorkbookSheet> sheets;
    for (const char* name : {"PalletView", "Zeta", "alpha", "a b", "From stock", "a_b", "ab"}) {
        sheets.push_back(pallet_view.sheet());
        sheets.back().name = name;
    }
    test::TempDir dir;
    test::write_reference_workbook(sheets, dir.file("reference.xlsx"));
    for (const unsigned threads : {2u, 8u}) {
        SCOPED_TRACE(threads);
        test::RecordedProgress progress;
        write_workbook(sheets, dir.path() / "ours.xlsx", progress, threads);
        expect_same_parts(dir.file("ours.xlsx"), dir.file("reference.xlsx"));
        EXPECT_GT(progress.total(), 0u);
        EXPECT_EQ(progress.done(), progress.total());
        std::filesystem::remove(dir.path() / "ours.xlsx");
    }
}

#ifndef _WIN32  // openpyxl reads the file
TEST(WorkbookWriter, NumbersReadBackExactly) {
    // Each pallet with its own article, to find its row whatever the sort made of it.
    const std::vector<double> pallets = {0.30000000000000004,
                                         1e-300,
                                         123456789012345678.0,
                                         -0.0,
                                         5e-324,
                                         1.7976931348623157e308,
                                         -2.5,
                                         1.0 / 3};
    std::vector<PartFields> fields;
    for (std::size_t i = 0; i < pallets.size(); ++i) {
        fields.push_back(make_entry(N(pallets[i]), "A" + std::to_string(i), "1/1", S::SINGLE_PART));
    }
    const PartEntries entries = make_entries(fields);
    test::TempDir dir;
    std::ostringstream out, err;
    const auto path = create_pallet_report(entries, dir.path().string(), out, err);
    ASSERT_TRUE(path.has_value()) << out.str() << err.str();
    const auto book = test::inspect_xlsx(*path);
    ASSERT_TRUE(book.ok);
    for (std::size_t row = 2; row < 2 + pallets.size(); ++row) {
        const std::string article = book.at("B" + std::to_string(row)).value;
        const std::size_t i = std::stoul(article.substr(2, article.size() - 3));
        const auto& cell = book.at("A" + std::to_string(row));
        SCOPED_TRACE(article);
        EXPECT_EQ(cell.type, "n");
        EXPECT_EQ(std::strtod(cell.value.c_str(), nullptr), pallets[i]) << cell.value;
        if (pallets[i] == 0) {
            EXPECT_EQ(cell.value, "0");  // -0 shows as 0
        }
    }
}
#endif

// Asks for a stop at its n-th progress report.
class StopAt final : public Progress {
  public:
    explicit StopAt(int n) : left_(n) {}
    // Counts the report before anything else, so StopAt(2) asks for a stop from its second report
    // on. Each report must stay within its total and must not fall behind the one before.
    void advance(std::uint64_t done, std::uint64_t total) override {
        --left_;
        EXPECT_LE(done, total);
        EXPECT_GE(done, last_);
        last_ = done;
    }
    bool stop_requested() const override { return left_ <= 0; }

  private:
    int left_;
    std::uint64_t last_ = 0;
};

TEST(WorkbookWriter, MeasuringInSlicesAgreesWithOneThread) {
    std::vector<PartFields> fields;
    for (int i = 0; i < 200000; ++i) {
        std::string article = "A";
        article += std::to_string(i % 70001);
        fields.push_back(make_entry(T(i == 123457 ? std::string(70, 'p') : "P" + article),
                                    std::move(article), i % 2 == 0 ? "1/2" : "2/2",
                                    S::COMPLETE_SET_SPLIT_PALLETS));
    }
    const PartEntries entries = make_entries(fields);
    const ReportRows rows(entries);
    const PalletViewSheet one(rows, no_progress(), 1);
    const PalletViewSheet sliced(rows, no_progress(), 5);
    EXPECT_EQ(one.sheet().widths, sliced.sheet().widths);
    EXPECT_EQ(one.sheet().text_xml_bytes_bound, sliced.sheet().text_xml_bytes_bound);
    EXPECT_EQ(one.sheet().widths[0], 60.0);

    // A stop while the slices are measured ends them all.
    StopAt stop(2);
    EXPECT_THROW(PalletViewSheet(rows, stop, 5), Stopped);
}

// Asks for a stop once the progress reaches a number of units; threads may ask too.
class StopAtUnits final : public Progress {
  public:
    explicit StopAtUnits(std::uint64_t units) : units_(units) {}
    // The flag latches: once the units are reached, later reports cannot take the request back. It
    // is atomic because other threads may read it during a report, while last_ is plain, so the
    // reports themselves must not overlap.
    void advance(std::uint64_t done, std::uint64_t total) override {
        EXPECT_LE(done, total);
        EXPECT_GE(done, last_);
        last_ = done;
        if (done >= units_) {
            stop_ = true;
        }
    }
    bool stop_requested() const override { return stop_; }

  private:
    std::uint64_t units_;
    std::uint64_t last_ = 0;
    std::atomic<bool> stop_{false};
};

TEST(WorkbookWriter, StopWhileBuildingMeasuringOrWritingLeavesNothing) {
    const PartEntries entries = many_entries();
    // The stage counts one unit per entry for the rows build, then one per row measured and
    // one per row written.
    const std::uint64_t n = entries.size();
    for (const std::uint64_t units :
         {std::uint64_t{0}, n / 2, n, n + 1, n + n / 2, 2 * n, 2 * n + n / 2, 3 * n - 1}) {
        SCOPED_TRACE(units);
        test::TempDir dir;
        std::ostringstream out, err;
        StopAtUnits stop(units);
        EXPECT_THROW(create_pallet_report(entries, dir.path().string(), out, err, stop), Stopped);
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(err.str(), "");
        EXPECT_TRUE(test::files_in(dir.path()).empty());
    }
}

// Asks for a stop of every thread but the one that made it.
class StopOnOtherThreads final : public Progress {
  public:
    void advance(std::uint64_t, std::uint64_t) override {}
    bool stop_requested() const override { return std::this_thread::get_id() != made_on_; }

  private:
    std::thread::id made_on_ = std::this_thread::get_id();
};

// The threads that make and compress the slices look for a stop themselves, so that a stop
// need not wait until the oldest slice in flight is done.
TEST(WorkbookWriter, TheSlicesMakersEndTheWritingOnAStop) {
    const PartEntries entries = many_entries();
    const ReportRows rows(entries);
    const PalletViewSheet sheet(rows, no_progress());
    test::TempDir dir;
    StopOnOtherThreads stop;
    EXPECT_THROW(write_workbook({sheet.sheet()}, dir.path() / "ours.xlsx", stop, 4), Stopped);
    // The sheets compressed beside the first stop as well.
    std::vector<WorkbookSheet> small(3, sheet.sheet());
    small[1].name = "Second";
    small[2].name = "Third";
    EXPECT_THROW(write_workbook(small, dir.path() / "ours.xlsx", stop, 8), Stopped);
}

// Asks for a stop once the whole stage has been reported done, after the writer's own check.
// The writer's threads ask too.
class StopAfterTheLastRow final : public Progress {
  public:
    void advance(std::uint64_t done, std::uint64_t total) override { ended_ = done == total; }
    // The && counts only the queries made after the last report: the first is answered with false
    // and the second with true, which places the stop behind the writer's check. checks_ is
    // mutable because the query is const.
    bool stop_requested() const override { return ended_ && ++checks_ > 1; }

  private:
    std::atomic<bool> ended_{false};
    mutable std::atomic<int> checks_{0};
};

TEST(WorkbookWriter, StopWhileTheReportIsFlushedLeavesNothing) {
    const PartEntries entries = mixed_entries();
    test::TempDir dir;
    std::ostringstream out, err;
    StopAfterTheLastRow stop;
    EXPECT_THROW(create_pallet_report(entries, dir.path().string(), out, err, stop), Stopped);
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(test::files_in(dir.path()).empty());
}

}  // namespace
}  // namespace yov
