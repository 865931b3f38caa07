// The batch tool on Windows' console: its events and its line ends.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "process_runner.h"
#include "test_files.h"
#include "tool_runs.h"

namespace yov {
namespace {

namespace fs = std::filesystem;
using test::files_in;
using test::has_temporary_file;
using test::numbered;
using test::read_all;
using test::T;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Ctrl+C as a console sends it: to every process of the run's console, this one ignoring it.
bool press_ctrl_c(const test::Process& run) {
    // A process can belong to one console at a time, so this one has to leave its own before it
    // can attach to the run's.
    FreeConsole();
    if (!AttachConsole(static_cast<DWORD>(run.id())))
        return false;
    // Has to come before the event is sent: once attached, this process is on the receiving side
    // too and Ctrl+C would end the test.
    SetConsoleCtrlHandler(nullptr, TRUE);
    const bool sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    FreeConsole();
    // Child processes inherit the ignoring of Ctrl+C, so it is switched off again before later
    // tests start theirs.
    SetConsoleCtrlHandler(nullptr, FALSE);
    return sent;
}

TEST(WindowsConsole, CtrlCWhileWritingLeavesNothingAndExits130) {
    test::TempDir dir;
    std::vector<std::vector<CellValue>> rows{{T("Pallet"), T("Artikelnr"), T("RMA Box")}};
    // Two neighbouring rows share an article: i = 6 and 7 give A3 as boxes 1/2 and 2/2, on pallets
    // P6 and P7.
    for (int i = 0; i < 150000; ++i) {
        rows.push_back(
            {T(numbered("P", i % 500)), T(numbered("A", i / 2)), T(i % 2 == 0 ? "1/2" : "2/2")});
    }
    const std::string big = dir.file("big.xlsx");
    test::write_xlsx(big, rows);
    const fs::path reports = dir.path() / "reports";

    test::ProcessLaunch launch;
    launch.program = YOV_ANALYZE;
    launch.args = {big, "--out", reports.string()};
    launch.out = dir.path() / "out";
    launch.err = dir.path() / "err";
    launch.own_console = true;
    test::Process run(launch);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool writing = false;
    // The temporary file exists only while the report is being written, hence the short sleep
    // between looks.
    while (!writing && !run.exited() && std::chrono::steady_clock::now() < give_up) {
        writing = has_temporary_file(reports);
        if (!writing)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(writing) << "the run ended before it wrote its report";
    ASSERT_TRUE(press_ctrl_c(run));

    // 130 is 128 + 2, the shells' convention for a program ended by SIGINT.
    EXPECT_EQ(run.wait(), 130);
    EXPECT_THAT(files_in(reports), IsEmpty());
    EXPECT_THAT(read_all(launch.err), IsEmpty());
    EXPECT_THAT(read_all(launch.out), Not(HasSubstr("PalletView.xlsx")));
}

TEST(WindowsConsole, LinesEndInCrLf) {
    test::TempDir dir;
    test::ProcessLaunch launch;
    launch.program = YOV_ANALYZE;
    launch.args = {"--version"};
    launch.out = dir.path() / "out";
    test::Process run(launch);
    EXPECT_EQ(run.wait(), 0);
    const std::string out = read_all(launch.out);
    EXPECT_THAT(out, ::testing::StartsWith("yov-analyze (PalletView) "));
    EXPECT_THAT(out, ::testing::EndsWith("\r\n"));
    // The first newline has to be the last character. Empty output would pass here, as both sides
    // are then npos, but it fails the StartsWith above.
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line";
}

}  // namespace
}  // namespace yov
