// LibreOffice, a second independent reader, opens the reports and shows the same content.
// Skips when soffice is not installed (the set-up script does not install it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "pallet_view_sheet.h"
#include "report/pallet_report.h"
#include "report_rows.h"
#include "sheet_past_4gib.h"
#include "strict_zip.h"
#include "test_files.h"
#include "xlsx_writer/workbook_writer.h"

namespace yov {
namespace {

namespace fs = std::filesystem;
using test::B;
using test::D;
using test::E;
using test::N;
using test::T;
using S = StatusValue;

// Takes the first of two fixed paths that exists, without searching PATH. An empty result means
// not installed, and the test skips on it.
std::string soffice() {
    for (const char* path : {"/usr/bin/soffice", "/usr/local/bin/soffice"}) {
        if (fs::exists(path)) {
            return path;
        }
    }
    return {};
}

// A file that cannot be opened gives an empty string, not an error, which is how to_csv reports a
// failed conversion. Binary mode keeps the line ends as they were written.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Converts the workbooks' first sheets to CSV (comma, double quotes, UTF-8) in one run of
// LibreOffice; gives each CSV text, empty where the conversion failed.
std::vector<std::string> to_csv(const std::string& program, const fs::path& folder,
                                const std::vector<fs::path>& workbooks) {
    // LibreOffice gets a user profile inside the test's own folder, because an instance already
    // running on the default profile would otherwise take over the call.
    std::string command = "'" + program + "' --headless -env:UserInstallation=file://" +
                          (folder / "profile").string() +
                          " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' --outdir '" +
                          (folder / "csv").string() + "'";
    for (const fs::path& workbook : workbooks) {
        command += " '" + workbook.string() + "'";
    }
    command += " >/dev/null 2>&1";
    // A failed run is recorded but does not stop the function, so the caller still gets one text
    // per workbook and can index the result.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::string> texts;
    for (const fs::path& workbook : workbooks) {
        // LibreOffice names each output after the workbook's stem, so report.xlsx becomes
        // csv/report.csv. Workbooks passed together therefore need different stems.
        fs::path csv = folder / "csv" / workbook.filename();
        csv.replace_extension(".csv");
        texts.push_back(read_file(csv));
    }
    return texts;
}

TEST(LibreOffice, OpensTheReportsWithTheirContent) {
    const std::string program = soffice();
    if (program.empty()) {
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    }
    PartFields missing = make_entry(T("P2"), "R-1", "1/2", S::INCOMPLETE_SET);
    missing.Notes = "Incomplete set - Missing: 2/2.";
    // This entry gets no row of its own in the expected sheet. Its box and Location appear in the
    // GetFromStock cell of the other O-1 box, as "2/2: A-01".
    PartFields stock = make_entry(T("STOCK"), "O-1", "2/2", S::NEEDED_FROM_STOCK);
    stock.Location = "A-01";
    // The entries are deliberately out of report order, so the comparison also covers sorting.
    const PartEntries entries = make_entries({
        make_entry(T("P2"), "Y-1", "2/2", S::COMPLETE_SET_SPLIT_PALLETS),
        make_entry(N(7), "G-1", "1/2", S::COMPLETE_SET),
        make_entry(T("P1"), "Y-1", "1/2", S::COMPLETE_SET_SPLIT_PALLETS),
        missing,
        make_entry(E(), "W & <1>", "1/1", S::SINGLE_PART),
        make_entry(D(45000.5), "O-1", "1/2", S::COMPLETABLE_WITH_STOCK),
        stock,
        make_entry(B(false), "W-2", "1", S::SINGLE_PART),
    });
    // Eight entries give seven rows, ordered by pallet: 7, the date-time, FALSE, P1, P2, then the
    // empty pallet. Within P2, R-1 comes before Y-1. The serial 45000.5 reads as 2023-03-15 at
    // noon, the half being twelve hours. The two Y-1 boxes name each other's pallet in
    // FindOtherParts.
    const std::string expected =
        "\"Pallet\",\"Artikelnr\",\"RMABox\",\"Status\",\"GetFromStock\",\"FindOtherParts\","
        "\"ProblemInfo\"\n"
        "7,\"G-1\",\"1/2\",\"COMPLETE_SET\",,,\n"
        "2023-03-15 12:00:00,\"O-1\",\"1/2\",\"COMPLETABLE_WITH_STOCK\",\"2/2: A-01\",,\n"
        "FALSE,\"W-2\",\"1\",\"SINGLE_PART\",,,\n"
        "\"P1\",\"Y-1\",\"1/2\",\"COMPLETE_SET_SPLIT_PALLETS\",,\"2/2: P2\",\n"
        "\"P2\",\"R-1\",\"1/2\",\"INCOMPLETE_SET\",,,\"Incomplete set - Missing: 2/2.\"\n"
        "\"P2\",\"Y-1\",\"2/2\",\"COMPLETE_SET_SPLIT_PALLETS\",,\"1/2: P1\",\n"
        ",\"W & <1>\",\"1/1\",\"SINGLE_PART\",,,\n";

    test::TempDir dir;
    std::ostringstream out, err;
    const auto report = create_pallet_report(entries, dir.path().string(), out, err);
    ASSERT_TRUE(report.has_value()) << out.str() << err.str();
    // A fixed name lets the lists below find the report whatever name the writer gave it.
    fs::rename(*report, dir.path() / "report.xlsx");

    // The same sheet with a second one after it, and with room kept for zip64 sizes.
    const ReportRows rows(entries);
    const PalletViewSheet pallet_view(rows, no_progress());
    write_workbook({pallet_view.sheet(), pallet_view.sheet()}, dir.path() / "two_sheets.xlsx",
                   no_progress(), 2);
    test::write_with_zip64_room(pallet_view.sheet(), dir.path() / "padded.xlsx");

    for (const char* name : {"report.xlsx", "two_sheets.xlsx", "padded.xlsx"}) {
        test::expect_strict_zip((dir.path() / name).string());
    }
    const auto csv = to_csv(
        program, dir.path(),
        {dir.path() / "report.xlsx", dir.path() / "two_sheets.xlsx", dir.path() / "padded.xlsx"});
    // The results follow the order of the paths passed in. Only first sheets are converted, so the
    // two-sheet workbook must give the same text as the others.
    EXPECT_EQ(csv[0], expected);
    EXPECT_EQ(csv[1], expected);
    EXPECT_EQ(csv[2], expected);
}

}  // namespace
}  // namespace yov
