#include "app/platform.h"

#ifdef _WIN32
// The taskbar identity call exists from Windows 7 on.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif
// windows.h first: the shell headers rely on what it defines.
#include <windows.h>

#include <io.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>
#else
#include <unistd.h>
#endif

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace yov {

void return_large_blocks_when_freed() {
#ifdef __GLIBC__
    // Below a megabyte the blocks are the many small texts and buffers, cheaper from an arena.
    constexpr int kOwnMappingBytes = 1 << 20;
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
#endif
}

std::size_t complete_utf8_prefix(std::string_view bytes) {
    // The last character's first byte is within its last four bytes.
    for (std::size_t back = 1; back <= 4 && back <= bytes.size(); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        // Bytes that begin no sequence (F8-FF) are shown as they are.
        const std::size_t length = byte >= 0xF8   ? 1
                                   : byte >= 0xF0 ? 4
                                   : byte >= 0xE0 ? 3
                                   : byte >= 0xC0 ? 2
                                                  : 1;
        return length > back ? bytes.size() - back : bytes.size();
    }
    return bytes.size();
}

#ifdef _WIN32

void hide_console_window() {
    // Without a console the handle is null and the call does nothing; its result is not needed.
    ShowWindow(GetConsoleWindow(), SW_HIDE);
}

void set_app_user_model_id() {
    SetCurrentProcessExplicitAppUserModelID(L"kelposystems.yov.analyzer.v15");
}

namespace {

// A stream's text as UTF-16 to the console. msvcrt's text mode would pass the UTF-8 bytes
// through the console's code page, which garbles them even under code page 65001.
class ConsoleBuffer : public std::streambuf {
  public:
    explicit ConsoleBuffer(HANDLE console) : console_(console) {}

  protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        pending_ += traits_type::to_char_type(c);
        return show() ? c : traits_type::eof();
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override {
        pending_.append(text, static_cast<std::size_t>(count));
        return show() ? count : 0;
    }

  private:
    bool show() {
        const std::size_t length = complete_utf8_prefix(pending_);
        if (length == 0)
            return true;
        const int size =
            MultiByteToWideChar(CP_UTF8, 0, pending_.data(), static_cast<int>(length), nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(size), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, pending_.data(), static_cast<int>(length), wide.data(),
                            size);
        pending_.erase(0, length);
        for (std::size_t at = 0; at < wide.size();) {
            DWORD written = 0;
            if (!WriteConsoleW(console_, wide.data() + at, static_cast<DWORD>(wide.size() - at),
                               &written, nullptr) ||
                written == 0)
                return false;
            at += written;
        }
        return true;
    }

    HANDLE console_;
    std::string pending_;
};

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

void (*console_stop)() = nullptr;

BOOL WINAPI on_console_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    console_stop();
    // Windows ends the process once this returns from a close; until then the run can stop
    // and remove its temporary file, and the program's own exit ends the process.
    if (event == CTRL_CLOSE_EVENT)
        Sleep(INFINITE);
    return TRUE;
}

}  // namespace

void use_utf8_console() {
    // Set for whatever else writes bytes to the console; a console that cannot switch keeps
    // its code page.
    SetConsoleOutputCP(CP_UTF8);
    // Never freed: the streams flush into them up to the program's very end.
    if (is_console(GetStdHandle(STD_OUTPUT_HANDLE)))
        std::cout.rdbuf(new ConsoleBuffer(GetStdHandle(STD_OUTPUT_HANDLE)));
    if (is_console(GetStdHandle(STD_ERROR_HANDLE)))
        std::cerr.rdbuf(new ConsoleBuffer(GetStdHandle(STD_ERROR_HANDLE)));
}

void catch_console_stops(void (*stop)()) {
    console_stop = stop;
    // A process started in a new process group has Ctrl+C switched off; switched on again.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

bool stderr_is_terminal() {
    return _isatty(_fileno(stderr)) != 0;
}

namespace {

std::string to_utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string out(static_cast<std::size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring to_wide(const std::string& text) {
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

}  // namespace

// Explorer's /select takes only backslashes, and a path with spaces only in quotes.
std::string show_in_explorer(const std::string& report) {
    std::wstring path = to_wide(report);
    for (wchar_t& c : path) {
        if (c == L'/')
            c = L'\\';
    }
    const std::wstring parameters = L"/select,\"" + path + L"\"";
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = L"explorer.exe";
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info))
        return {};
    return "the desktop shell did not open it";
}

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(to_utf8(wide[i]));
    LocalFree(wide);
    return arguments;
}

#else

void hide_console_window() {}

void set_app_user_model_id() {}

void use_utf8_console() {}

void catch_console_stops(void (*)()) {}

bool stderr_is_terminal() {
    return isatty(STDERR_FILENO) == 1;
}

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

#endif

}  // namespace yov
