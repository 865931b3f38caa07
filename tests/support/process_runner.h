#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Starts programs for tests the same way on Linux (posix_spawn) and Windows (CreateProcessW),
// with their standard output and error in files.
namespace yov::test {

struct ProcessLaunch {
    std::filesystem::path program;
    std::vector<std::string> args;                   // after the program name, UTF-8
    std::filesystem::path folder;                    // where it runs; empty: this process's folder
    std::map<std::string, std::string> environment;  // set on top of this process's
    std::filesystem::path out;                       // its standard output; empty: this process's
    std::filesystem::path err;                       // its standard error; empty: this process's
    bool own_console = false;  // Windows: a console of its own, to send console events to
};

// A started program; the destructor kills it when it still runs.
class Process {
  public:
    // Starts it; fails the test (and throws) when it cannot.
    explicit Process(const ProcessLaunch& launch);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Its exit code once it ends; killed after timeout, it gives 124 (as timeout(1) does).
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // True once it has ended, without waiting.
    bool exited();

    // The process id (for signals on Linux, console events on Windows).
    unsigned long id() const { return id_; }

  private:
    unsigned long id_ = 0;
    void* handle_ = nullptr;  // Windows: the process handle
    bool done_ = false;
    int exit_code_ = -1;
};

struct ProcessResult {
    int exit_code = -1;
    std::string out;  // as written; on Windows with CRLF line ends turned into LF
    std::string err;
};

// Runs launch's program to its end (see Process::wait) with its output caught in files of
// scratch, which are removed afterwards; launch.out and launch.err are ignored.
ProcessResult run_process(ProcessLaunch launch, const std::filesystem::path& scratch);

// Text as written by a program in text mode: LF line ends on Linux, CRLF on Windows; gives it
// with LF line ends.
std::string text_lines(std::string written);

}  // namespace yov::test
