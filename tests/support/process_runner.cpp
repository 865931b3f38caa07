/*
 * Starts a program, waits for it with a time limit and hands back its exit code and output, with
 * separate Windows and POSIX code behind one class. The constructor prepares arguments,
 * environment and output targets and starts the child. From then on done_ and exit_code_ carry the
 * state: once an end is recorded there, wait answers from them and the destructor no longer kills.
 * run_process runs the child inside a block, then reads and removes its two output files.
 */
#include "process_runner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace yov::test {

namespace fs = std::filesystem;

namespace {

// Throwing out of the constructor means that the destructor never runs for a Process that has no
// child.
[[noreturn]] void fail_start(const ProcessLaunch& launch, const std::string& reason) {
    ADD_FAILURE() << "cannot start " << launch.program.string() << ": " << reason;
    throw std::runtime_error("cannot start " + launch.program.string());
}

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

#ifdef _WIN32

std::wstring wide(const std::string& text) {
    if (text.empty())
        return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

// One argument as CommandLineToArgvW and the C runtime split it back: quotes around it when it
// is empty or holds blanks or quotes, a backslash before each quote, backslashes doubled
// where a quote follows them.
void append_quoted(std::wstring& line, const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // A run of backslashes is held back until the next character decides its meaning. Before a
        // quote, n become 2n + 1, so one backslash and a quote come out as three backslashes and a
        // quote; before other characters the n stay as they are.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    // The closing quote comes next, so a trailing run is doubled too; otherwise an argument ending
    // in a backslash would escape that quote.
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// This process's environment with the launch's variables set over it, as CreateProcessW takes it.
std::wstring environment_block(const std::map<std::string, std::string>& overrides) {
    std::map<std::wstring, std::wstring> variables;
    wchar_t* strings = GetEnvironmentStringsW();
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
        const std::wstring text(entry);
        // The search starts at 1 because Windows keeps entries whose name itself begins with an
        // equals sign: =C:=C:\work splits into =C: and C:\work.
        const std::size_t equals = text.find(L'=', 1);
        if (equals != std::wstring::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    FreeEnvironmentStringsW(strings);
    for (const auto& [name, value] : overrides) {
        // Names are case-insensitive on Windows.
        for (auto it = variables.begin(); it != variables.end();) {
            // The map compares by case, so without this an override PATH would stand beside an
            // inherited Path.
            it = _wcsicmp(it->first.c_str(), wide(name).c_str()) == 0 ? variables.erase(it)
                                                                      : std::next(it);
        }
        variables[wide(name)] = wide(value);
    }
    std::wstring block;
    for (const auto& [name, value] : variables) {
        block += name + L"=" + value;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

// For an empty path this is the process's own standard handle, which the caller must not close. A
// new file is marked inheritable, or the child could not use it, and is shared so that others can
// open it meanwhile.
HANDLE inheritable_file(const fs::path& path, DWORD standard) {
    if (path.empty())
        return GetStdHandle(standard);
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(path.c_str(), GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

#endif

}  // namespace

#ifdef _WIN32

Process::Process(const ProcessLaunch& launch) {
    const fs::path program = fs::absolute(launch.program);
    std::wstring line;
    append_quoted(line, program.wstring());
    for (const std::string& arg : launch.args) {
        line += L' ';
        append_quoted(line, wide(arg));
    }
    std::wstring environment = environment_block(launch.environment);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = inheritable_file(launch.out, STD_OUTPUT_HANDLE);
    startup.hStdError = inheritable_file(launch.err, STD_ERROR_HANDLE);
    const std::wstring folder = launch.folder.empty() ? std::wstring() : launch.folder.wstring();
    PROCESS_INFORMATION started{};
    // A group or a console of its own, so that a console event sent to it reaches no test.
    const DWORD console = launch.own_console ? CREATE_NEW_CONSOLE : CREATE_NEW_PROCESS_GROUP;
    // CreateProcessW may write into the command line, so it gets a modifiable buffer. Handle
    // inheritance is on to pass the output files to the child.
    const BOOL ok = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                   CREATE_UNICODE_ENVIRONMENT | console, environment.data(),
                                   folder.empty() ? nullptr : folder.c_str(), &startup, &started);
    // Read at once, because the CloseHandle calls below may replace the last error.
    const DWORD error = GetLastError();
    if (!launch.out.empty())
        CloseHandle(startup.hStdOutput);
    if (!launch.err.empty())
        CloseHandle(startup.hStdError);
    if (!ok)
        fail_start(launch, "CreateProcessW failed with error " + std::to_string(error));
    CloseHandle(started.hThread);
    handle_ = started.hProcess;
    id_ = started.dwProcessId;
}

Process::~Process() {
    if (!done_)
        TerminateProcess(handle_, 1);
    CloseHandle(handle_);
}

int Process::wait(std::chrono::milliseconds timeout) {
    if (done_)
        return exit_code_;
    if (WaitForSingleObject(handle_, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
        // The killed process gets 124 as its exit code, which GetExitCodeProcess reads back below.
        // Termination is asynchronous, so the second wait must come before that read.
        TerminateProcess(handle_, 124);
        WaitForSingleObject(handle_, INFINITE);
    }
    DWORD code = 0;
    GetExitCodeProcess(handle_, &code);
    done_ = true;
    exit_code_ = static_cast<int>(code);
    return exit_code_;
}

// Leaves done_ unset when the process has ended, so that a later wait still fetches the exit code
// through the handle.
bool Process::exited() {
    return done_ || WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0;
}

#else

Process::Process(const ProcessLaunch& launch) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the child in the order they are added, and before the program is
    // executed; a relative program path would therefore be resolved in the new folder.
    if (!launch.folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, launch.folder.c_str());
    // Opened after the change of folder: the paths are made absolute first.
    const fs::path out = launch.out.empty() ? fs::path() : fs::absolute(launch.out);
    const fs::path err = launch.err.empty() ? fs::path() : fs::absolute(launch.err);
    if (!out.empty())
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!err.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string program = fs::absolute(launch.program).string();
    std::vector<std::string> words{program};
    words.insert(words.end(), launch.args.begin(), launch.args.end());
    // argv points into words, so words must not grow or change from here until the spawn. The same
    // holds for envp and variables.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        // Inherited entries that the launch sets itself are left out, so PATH=/usr/bin is dropped
        // when the launch has a PATH.
        if (!launch.environment.contains(text.substr(0, text.find('='))))
            variables.push_back(text);
    }
    for (const auto& [name, value] : launch.environment)
        variables.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int failed =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, and pid is only meaningful when it returns 0.
    if (failed != 0)
        fail_start(launch, std::strerror(failed));
    id_ = static_cast<unsigned long>(pid);
}

Process::~Process() {
    // Once done_ is set the child has been reaped and the system may reuse its id, so no signal
    // may be sent to it. The waitpid after the kill keeps a zombie from staying behind.
    if (!done_) {
        kill(static_cast<pid_t>(id_), SIGKILL);
        waitpid(static_cast<pid_t>(id_), nullptr, 0);
    }
}

int Process::wait(std::chrono::milliseconds timeout) {
    const auto give_up = std::chrono::steady_clock::now() + timeout;
    // The child is checked before the clock, so one that has already ended gives its own code even
    // with a timeout of 0.
    while (!exited()) {
        if (std::chrono::steady_clock::now() >= give_up) {
            kill(static_cast<pid_t>(id_), SIGKILL);
            waitpid(static_cast<pid_t>(id_), nullptr, 0);
            done_ = true;
            exit_code_ = 124;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return exit_code_;
}

bool Process::exited() {
    if (done_)
        return true;
    int status = 0;
    // WNOHANG gives 0 while the child runs. When the id comes back the child is reaped and its
    // status cannot be asked for again, so it is stored at once.
    if (waitpid(static_cast<pid_t>(id_), &status, WNOHANG) != static_cast<pid_t>(id_))
        return false;
    done_ = true;
    // As before for a process that a signal ended: no exit code.
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

#endif

std::string text_lines(std::string written) {
#ifdef _WIN32
    std::string lines;
    for (std::size_t i = 0; i < written.size(); ++i) {
        // Only a carriage return directly before a line feed is dropped: of two in a row before a
        // line feed, the first stays.
        if (!(written[i] == '\r' && i + 1 < written.size() && written[i + 1] == '\n'))
            lines += written[i];
    }
    return lines;
#else
    return written;
#endif
}

// launch is a copy, so the caller's paths stay unchanged. The file names are fixed, so runs that
// overlap need a scratch folder each.
ProcessResult run_process(ProcessLaunch launch, const fs::path& scratch) {
    launch.out = scratch / "stdout.txt";
    launch.err = scratch / "stderr.txt";
    ProcessResult result;
    {
        // The block destroys the Process, and closes its Windows handle, before the files are read
        // and removed.
        Process process(launch);
        result.exit_code = process.wait();
    }
    result.out = text_lines(read_all(launch.out));
    result.err = text_lines(read_all(launch.err));
    fs::remove(launch.out);
    fs::remove(launch.err);
    return result;
}

}  // namespace yov::test
