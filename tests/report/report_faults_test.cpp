// How writing the report ends when the folder, the disk or the process fails under it: always
// on the failure path with a reason, and never at the cost of what the folder held before.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "error.h"
#include "inspected_workbook.h"
#include "pallet_report.h"
#include "report_rows.h"
#include "report_writer.h"
#include "test_files.h"

namespace yov {
namespace {

namespace fs = std::filesystem;
using test::files_in;
using test::T;
using S = status_value;

std::vector<part_entry> many_entries(int count) {
    std::vector<part_entry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        entries.push_back(make_entry(T("P" + std::to_string(i % 977)), "ART-" + std::to_string(i),
                                     i % 2 == 0 ? "1/2" : "2/2", S::COMPLETE_SET_SPLIT_PALLETS));
    }
    return entries;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void write_file(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

TEST(ReportFaults, MissingExportFolder) {
    test::TempDir dir;
    const fs::path missing = dir.path() / "export";
    std::ostringstream out, err;
    EXPECT_EQ(create_pallet_report(many_entries(4), missing.string(), out, err), std::nullopt);
    EXPECT_EQ(out.str(), "Could not create Pallet Report: the export folder does not exist: " +
                             missing.string() + "\n");
    EXPECT_NE(err.str().find("write workbook"), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(missing));
}

TEST(ReportFaults, ReadOnlyReportOfTheSameNameIsReplacedWhole) {
    // The rename replaces the name in the folder, which a read-only file does not prevent on
    // this platform; the old content is never opened for writing.
    test::TempDir dir;
    const fs::path report = dir.path() / "YOV_20250101_000000_PalletView.xlsx";
    write_file(report, "earlier report");
    fs::permissions(report, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto entries = many_entries(10);
    write_report_file(report_rows(entries), report, no_progress());
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{report.filename().string()});
    const auto book = test::inspect_xlsx(report.string());
    EXPECT_TRUE(book.ok);
    EXPECT_EQ(book.max_row, 11);
}

TEST(ReportFaults, NameTakenByAFolderFailsAndKeepsIt) {
    test::TempDir dir;
    const fs::path report = dir.path() / "YOV_20250101_000000_PalletView.xlsx";
    fs::create_directory(report);
    write_file(report / "inside.txt", "kept");
    const auto entries = many_entries(10);
    EXPECT_THROW(write_report_file(report_rows(entries), report, no_progress()), Error);
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{report.filename().string()});
    EXPECT_EQ(read_file(report / "inside.txt"), "kept");
}

TEST(ReportFaults, ReadOnlyFolder) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "running as root, which writes into read-only folders anyway";
    }
    test::TempDir dir;
    const fs::path folder = dir.path() / "export";
    fs::create_directory(folder);
    write_file(folder / "keep.txt", "kept");
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    std::ostringstream out, err;
    const auto result = create_pallet_report(many_entries(10), folder.string(), out, err);
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(result, std::nullopt);
    EXPECT_EQ(out.str().rfind("Could not create Pallet Report: ", 0), 0u) << out.str();
    EXPECT_EQ(files_in(folder), std::vector<std::string>{"keep.txt"});
}

// Runs the report in a child whose files may grow to limit bytes; gives the child's exit code:
// 0 when it ended on the failure path with the printed reason, 1 when it claimed success.
int report_under_file_size_limit(const std::vector<part_entry>& entries, const fs::path& folder,
                                 rlim_t limit) {
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit rl{limit, limit};
        setrlimit(RLIMIT_FSIZE, &rl);
        std::ostringstream out, err;
        const auto result = create_pallet_report(entries, folder.string(), out, err);
        const bool failure_path = !result &&
                                  out.str().rfind("Could not create Pallet Report: ", 0) == 0 &&
                                  !err.str().empty();
        _exit(failure_path ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(ReportFaults, DiskRunsFullWhileWriting) {
    // Limits that hit the writer at different moments: its temporary sheet data, and (the
    // last two, for this sheet of about 6.7 MB) the sheet part it assembles on closing, a
    // failure that the writer itself does not notice.
    const auto entries = many_entries(20000);
    for (const rlim_t limit : {rlim_t{4096}, rlim_t{65536}, rlim_t{262144}, rlim_t{1000000},
                               rlim_t{6738250}, rlim_t{6738750}}) {
        test::TempDir dir;
        write_file(dir.path() / "keep.txt", "kept");
        EXPECT_EQ(report_under_file_size_limit(entries, dir.path(), limit), 0) << limit;
        EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"keep.txt"}) << limit;
        EXPECT_EQ(read_file(dir.path() / "keep.txt"), "kept");
    }
}

TEST(ReportFaults, RunKilledWhileWritingLeavesTheEarlierReport) {
    test::TempDir dir;
    const fs::path report = dir.path() / "YOV_20250101_000000_PalletView.xlsx";
    write_file(report, "earlier report");
    const auto entries = many_entries(300000);
    const report_rows rows(entries);
    const pid_t child = fork();
    if (child == 0) {
        try {
            write_report_file(rows, report, no_progress());
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    }
    // Kill the writer once its temporary file shows in the folder, that is while it writes
    // the package; give up waiting when the child is gone.
    bool seen = false;
    for (int i = 0; i < 600000 && !seen; ++i) {
        for (const auto& name : files_in(dir.path())) {
            seen = seen || name.rfind(".~", 0) == 0;
        }
        if (!seen && waitpid(child, nullptr, WNOHANG) == child) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);

    if (read_file(report) != "earlier report") {
        // The child got to its rename first: then the report is whole.
        EXPECT_TRUE(test::inspect_xlsx(report.string()).ok);
    }
    // A kill may leave temporaries behind (ours, or libxlsxwriter's "tmp.*" between its create
    // and unlink), but never another file.
    for (const auto& name : files_in(dir.path())) {
        EXPECT_TRUE(name == report.filename().string() || name.rfind(".~", 0) == 0 ||
                    name.rfind("tmp.", 0) == 0)
            << name;
    }
}

}  // namespace
}  // namespace yov
