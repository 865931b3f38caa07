// How writing the report ends when the folder, the disk or the process fails under it: always
// on the failure path with a reason, and never at the cost of what the folder held before.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "inspected_workbook.h"
#include "report/pallet_report.h"
#include "report_file.h"
#include "report_rows.h"
#include "test_files.h"
#include "workbook/error.h"

namespace yov {
namespace {

namespace fs = std::filesystem;
using test::files_in;
using test::T;
using S = StatusValue;

PartEntries many_entries(int count) {
    std::vector<PartFields> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Appended rather than concatenated: GCC 12 warns falsely (-Wrestrict) on "P" + text.
        std::string pallet = "P";
        pallet += std::to_string(i % 977);
        std::string article = "ART-";
        article += std::to_string(i);
        entries.push_back(make_entry(T(pallet), article, i % 2 == 0 ? "1/2" : "2/2",
                                     S::COMPLETE_SET_SPLIT_PALLETS));
    }
    return make_entries(entries);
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

TEST(ReportFaults, ATakenNameIsNeverReplacedButNumbered) {
    const std::string base = "YOV_20250101_000000_PalletView";
    enum class Kind { read_only_file, folder, dangling_link };
    struct Case {
        std::vector<std::pair<std::string, Kind>> taken;
        std::string written;
    };
    const std::vector<Case> cases{
        {{}, base + ".xlsx"},
        {{{base + ".xlsx", Kind::read_only_file}}, base + " (2).xlsx"},
        {{{base + ".xlsx", Kind::folder}}, base + " (2).xlsx"},
#ifndef _WIN32
        // Symbolic links need a privilege on Windows.
        {{{base + ".xlsx", Kind::dangling_link}}, base + " (2).xlsx"},
#endif
        {{{base + ".xlsx", Kind::read_only_file}, {base + " (2).xlsx", Kind::read_only_file}},
         base + " (3).xlsx"},
        {{{base + ".xlsx", Kind::read_only_file}, {base + " (3).xlsx", Kind::read_only_file}},
         base + " (2).xlsx"},
    };
    const auto entries = many_entries(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        test::TempDir dir;
        std::vector<std::string> expected_files{c.written};
        for (const auto& [name, kind] : c.taken) {
            const fs::path path = dir.path() / name;
            expected_files.push_back(name);
            if (kind == Kind::read_only_file) {
                write_file(path, "earlier report");
                fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
            } else if (kind == Kind::folder) {
                fs::create_directory(path);
                write_file(path / "inside.txt", "kept");
            } else {
                fs::create_symlink(dir.path() / "gone", path);
            }
        }
        const fs::path written =
            write_report_file(ReportRows(entries), dir.path() / (base + ".xlsx"), no_progress());

        EXPECT_EQ(written, dir.path() / c.written);
        std::sort(expected_files.begin(), expected_files.end());
        EXPECT_EQ(files_in(dir.path()), expected_files);
        for (const auto& [name, kind] : c.taken) {
            if (kind == Kind::read_only_file) {
                EXPECT_EQ(read_file(dir.path() / name), "earlier report") << name;
            } else if (kind == Kind::folder) {
                EXPECT_EQ(read_file(dir.path() / name / "inside.txt"), "kept") << name;
            }
        }
#ifndef _WIN32
        const auto book = test::inspect_xlsx(written.string());
        EXPECT_TRUE(book.ok);
        EXPECT_EQ(book.max_row, 11);
#endif
    }
}

TEST(ReportFaults, ReportsOfTheSameSecondKeepEachOther) {
    // Writers in parallel into one folder under one name, as runs started together are.
    test::TempDir dir;
    const fs::path preferred = dir.path() / "YOV_20250101_000000_PalletView.xlsx";
    const auto entries = many_entries(2000);
    const ReportRows rows(entries);
    constexpr int kWriters = 6;
    std::vector<fs::path> written(kWriters);
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i) {
        writers.emplace_back(
            [&, i] { written[i] = write_report_file(rows, preferred, no_progress()); });
    }
    for (auto& writer : writers)
        writer.join();

    std::vector<std::string> names;
    for (const fs::path& path : written)
        names.push_back(path.filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, files_in(dir.path()));
    std::vector<std::string> expected{preferred.filename().string()};
    for (int n = 2; n <= kWriters; ++n)
        expected.push_back("YOV_20250101_000000_PalletView (" + std::to_string(n) + ").xlsx");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    for (const fs::path& path : written)
        test::expect_strict_zip(path.string());
}

#ifndef _WIN32
// Permissions, file size limits and killed children, as Linux has them.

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
int report_under_file_size_limit(const PartEntries& entries, const fs::path& folder, rlim_t limit) {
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
    // Limits that hit the writer at different moments, measured from the size of the whole
    // report: its first parts, the sheet data, the parts after it, the central directory, and
    // its end record. (The compressed time stamp lets the size vary by a byte or two.)
    const auto entries = many_entries(20000);
    rlim_t whole = 0;
    {
        test::TempDir dir;
        std::ostringstream out, err;
        const auto report = create_pallet_report(entries, dir.path().string(), out, err);
        ASSERT_TRUE(report.has_value()) << out.str() << err.str();
        test::expect_strict_zip(*report);
        whole = static_cast<rlim_t>(fs::file_size(*report));
    }
    ASSERT_GT(whole, rlim_t{65536});
    for (const rlim_t limit : {rlim_t{100}, rlim_t{4096}, rlim_t{65536}, whole / 2, whole - 3000,
                               whole - 400, whole - 16}) {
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
    const ReportRows rows(entries);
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

    EXPECT_EQ(read_file(report), "earlier report");
    const fs::path next = dir.path() / "YOV_20250101_000000_PalletView (2).xlsx";
    if (fs::exists(next)) {
        // The child got to its rename first: then its report is whole.
        EXPECT_TRUE(test::inspect_xlsx(next.string()).ok);
    }
    // A kill may leave the temporary file behind, but never another file.
    for (const auto& name : files_in(dir.path())) {
        EXPECT_TRUE(name == report.filename().string() || name == next.filename().string() ||
                    name.rfind(".~", 0) == 0)
            << name;
    }
}

#endif

}  // namespace
}  // namespace yov
