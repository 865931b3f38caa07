// The batch tool as processes that run together.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "process_runner.h"
#include "test_files.h"
#include "tool_runs.h"

namespace yov {
namespace {

namespace fs = std::filesystem;
using test::files_in;
using test::lines_of;
using test::numbered;
using test::read_all;
using ::testing::IsEmpty;

// Both functions fill the caller's struct instead of a shared one, but they take their arguments
// in opposite order.
std::tm local_time(std::time_t t) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    return local;
}

// Each test gets its own folder and inventory. dir comes first because the other members are built
// from it.
class ConcurrentRunsTest : public ::testing::Test {
  protected:
    ConcurrentRunsTest() { test::write_split_set_inventory(main_path); }

    test::TempDir dir;
    const std::string main_path = dir.file("inventory.xlsx");
    const fs::path reports = dir.path() / "reports";
};

TEST_F(ConcurrentRunsTest, RunsStartedTogetherKeepEveryReport) {
    // Other programs' files under the names of this second and the next few: every run has to
    // pass over them too.
    fs::create_directory(reports);
    std::set<std::string> others;
    const std::time_t now = std::time(nullptr);
    // Takes the names of four seconds: started at second 10, those of 10, 11, 12 and 13.
    for (std::time_t t = now; t < now + 4; ++t) {
        const std::tm local = local_time(t);
        char name[64];
        std::strftime(name, sizeof name, "YOV_%Y%m%d_%H%M%S_PalletView.xlsx", &local);
        test::write_bytes((reports / name).string(), "another program's file");
        others.insert(name);
    }
    constexpr int kRuns = 8;
    std::vector<std::unique_ptr<test::Process>> runs;
    // All runs are started before the first is waited for, so that they compete for the same
    // names. Each has its own output files, out0 to out7, to keep their lines apart.
    for (int i = 0; i < kRuns; ++i) {
        test::ProcessLaunch launch;
        launch.program = YOV_ANALYZE;
        launch.args = {main_path, "--out", reports.string()};
        launch.out = dir.file(numbered("out", i));
        launch.err = dir.file(numbered("err", i));
        runs.push_back(std::make_unique<test::Process>(launch));
    }
    std::set<std::string> named;
    for (int i = 0; i < kRuns; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i]->wait(), 0);
        EXPECT_THAT(read_all(dir.file(numbered("err", i))), IsEmpty());
        const auto lines = lines_of(test::text_lines(read_all(dir.file(numbered("out", i)))));
        ASSERT_FALSE(lines.empty());
        const fs::path report = lines.back();
        EXPECT_EQ(report.parent_path(), reports);
        // insert reports false in second when an earlier run has already named this file, so two
        // runs claiming one report fail here.
        EXPECT_TRUE(named.insert(report.filename().string()).second) << report;
        EXPECT_THAT(lines, ::testing::Contains("✅ Created PalletView with 3 items"));
    }
    // The folder must hold exactly the 8 reports and the 4 foreign files. A lost report or a
    // leftover temporary file makes the sets differ.
    std::set<std::string> expected = named;
    expected.insert(others.begin(), others.end());
    const std::vector<std::string> files = files_in(reports);
    EXPECT_EQ(std::set<std::string>(files.begin(), files.end()), expected);
    // The sets compare names only; a foreign file that a run had overwritten shows up by its
    // content.
    for (const std::string& name : others)
        EXPECT_EQ(read_all(reports / name), "another program's file") << name;
}

}  // namespace
}  // namespace yov
