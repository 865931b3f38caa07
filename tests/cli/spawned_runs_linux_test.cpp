// The batch tool as processes that are interrupted by signals, write to a terminal or to a
// full device: Linux only (signals, ptys, /proc, /dev/full).
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "test_files.h"
#include "tool_runs.h"

// POSIX leaves this declaration to the program; start_tool passes environ on, so the tool gets the
// test's own environment.
extern char** environ;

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
using ::testing::StartsWith;

// Starts the tool with its standard output and error going to the files (or devices) given.
pid_t start_tool(const std::vector<std::string>& args, const std::string& out,
                 const std::string& err) {
    // The actions are carried out in the child before the tool starts, so this process keeps its
    // own output streams.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // O_TRUNC matters because the cases of a test reuse the same file names: without it the end of
    // a longer earlier output would stay behind.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> words{YOV_ANALYZE};
    words.insert(words.end(), args.begin(), args.end());
    // The pointers lead into the strings of words, so words must not change from here until the
    // spawn. The first word is the program itself, and a null pointer ends the list.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, YOV_ANALYZE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(failed, 0);
    return pid;
}

// The exit status of a process that exited, -1 for one that a signal ended.
int exit_status(pid_t pid) {
    int status = 0;
    // Blocks until the process has ended and also reaps it, so this works once per process.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Does not block: waitpid gives 0 while the process still runs. A true result has reaped the
// process and filled status, so exit_status must not be called for it afterwards.
bool process_exited(pid_t pid, int& status) {
    return waitpid(pid, &status, WNOHANG) == pid;
}

// True once the process holds the file open.
bool holds_open(pid_t pid, const fs::path& file) {
    // With ec, a folder in /proc that cannot be opened gives an empty range and a link that cannot
    // be read an empty path; both count as not open instead of throwing.
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator(numbered("/proc/", pid) + "/fd", ec)) {
        if (fs::read_symlink(fd.path(), ec) == file)
            return true;
    }
    return false;
}

// Gives each test a fresh folder with a small inventory in it. dir has to stay the first member,
// since the two paths after it are built from it.
class SpawnedRunsTest : public ::testing::Test {
  protected:
    SpawnedRunsTest() { test::write_split_set_inventory(main_path); }

    test::TempDir dir;
    const std::string main_path = dir.file("inventory.xlsx");
    const fs::path reports = dir.path() / "reports";
};

TEST_F(SpawnedRunsTest, InterruptedRunsLeaveNothingAndExitWithTheSignal) {
    // Large enough that reading and writing each take a while.
    std::vector<std::vector<CellValue>> rows{{T("Pallet"), T("Artikelnr"), T("RMA Box")}};
    for (int i = 0; i < 150000; ++i) {
        rows.push_back(
            {T(numbered("P", i % 500)), T(numbered("A", i / 2)), T(i % 2 == 0 ? "1/2" : "2/2")});
    }
    const std::string big = dir.file("big.xlsx");
    test::write_xlsx(big, rows);
    enum class Moment { reading, writing };
    struct Case {
        int signal;
        Moment moment;
        int exit_code;
    };
    // The exit codes are 128 plus the signal's number: SIGINT is 2, giving 130, and SIGTERM is 15,
    // giving 143.
    const std::vector<Case> cases{{SIGINT, Moment::reading, 130},
                                  {SIGTERM, Moment::reading, 143},
                                  {SIGINT, Moment::writing, 130},
                                  {SIGTERM, Moment::writing, 143}};
    for (const Case& c : cases) {
        SCOPED_TRACE(numbered(c.moment == Moment::reading ? "reading, signal " : "writing, signal ",
                              c.signal));
        // Clears what the case before may have left, so that a file found later belongs to this
        // run.
        fs::remove_all(reports);
        const pid_t run =
            start_tool({big, "--out", reports.string()}, dir.file("out"), dir.file("err"));
        int status = 0;
        bool reached = false;
        bool exited = false;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!reached && !exited && std::chrono::steady_clock::now() < give_up) {
            // The moment is looked for first and the exit only when it has not come. A run caught
            // in time is therefore not yet reaped, and exit_status below can still collect its
            // code.
            reached =
                c.moment == Moment::reading ? holds_open(run, big) : has_temporary_file(reports);
            exited = !reached && process_exited(run, status);
            if (!reached)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(reached) << "the run ended before the moment to interrupt it";
        kill(run, c.signal);
        EXPECT_EQ(exit_status(run), c.exit_code);
        // A run stopped while reading may not have created the folder yet, so a missing folder is
        // as good as an empty one.
        EXPECT_TRUE(!fs::exists(reports) || files_in(reports).empty())
            << ::testing::PrintToString(files_in(reports));
        EXPECT_THAT(read_all(dir.file("err")), IsEmpty());
        EXPECT_THAT(read_all(dir.file("out")), Not(HasSubstr("PalletView.xlsx")));
    }
}

TEST_F(SpawnedRunsTest, AnOutputThatCannotBeWrittenExitsOne) {
    const std::vector<std::vector<std::string>> cases{
        {main_path, "--out", reports.string()}, {"--help"}, {"--version"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        // /dev/full can be opened like a file, but each write to it fails as on a full disk. The
        // cases cover a run with a report and two that only print.
        const pid_t run = start_tool(args, "/dev/full", dir.file("err"));
        EXPECT_EQ(exit_status(run), 1);
        EXPECT_THAT(read_all(dir.file("err")),
                    StartsWith("yov-analyze: cannot write to standard output"));
    }
}

TEST_F(SpawnedRunsTest, ATerminalShowsProgressThatIsClearedBeforeOtherOutput) {
    int terminal = -1;
    // The child gets a new terminal as its standard input, output and error, so what it writes to
    // either stream arrives here in one sequence.
    const pid_t run = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(run, 0);
    if (run == 0) {
        execl(YOV_ANALYZE, YOV_ANALYZE, main_path.c_str(), "--out", reports.c_str(), nullptr);
        // Reached only if execl fails. _exit ends the child without running the test program's
        // exit handlers or flushing its copied buffers.
        _exit(127);
    }
    std::string shown;
    char buffer[4096];
    // Linux reports an error rather than an end of file once the child's side is closed, so any n
    // below 1 ends the loop. Reading comes before waiting, as a child facing a full terminal
    // buffer would block.
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, static_cast<std::size_t>(n));
    close(terminal);
    ASSERT_EQ(exit_status(run), 0) << shown;

    EXPECT_THAT(shown, HasSubstr("\rReading main workbook [####################] 100%"));
    EXPECT_THAT(shown, HasSubstr("\rWriting report ["));
    // Every drawn bar is blanked before the next line starts; the terminal turns \n into \r\n.
    std::string blank(1 + std::string_view("Writing report [").size(), ' ');
    // Now a carriage return and 16 spaces, the length of "Writing report [": the least that a
    // clearing of that bar has to overwrite.
    blank.front() = '\r';
    EXPECT_THAT(shown, HasSubstr(blank));
    const auto last_newline = shown.rfind("\r\n");
    ASSERT_NE(last_newline, std::string::npos);
    // Cuts out the text between the last two line ends. In "a\r\nbc\r\n" they are at 5 and 1, so
    // substr(3, 2) gives "bc".
    const auto before = shown.rfind("\r\n", last_newline - 1);
    const std::string last_line = shown.substr(before + 2, last_newline - before - 2);
    EXPECT_THAT(last_line, StartsWith((reports / "YOV_").string()));
    EXPECT_TRUE(fs::is_regular_file(last_line)) << last_line;
}

}  // namespace
}  // namespace yov
