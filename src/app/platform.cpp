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
#else
#include <unistd.h>
#endif

namespace yov {

#ifdef _WIN32

void hide_console_window() {
    // Without a console the handle is null and the call does nothing; its result is not needed.
    ShowWindow(GetConsoleWindow(), SW_HIDE);
}

void set_app_user_model_id() {
    SetCurrentProcessExplicitAppUserModelID(L"kelposystems.yov.analyzer.v15");
}

void use_utf8_console() {
    // A console that cannot switch keeps its code page; the output is then only less readable.
    SetConsoleOutputCP(CP_UTF8);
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

}  // namespace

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

bool stderr_is_terminal() {
    return isatty(STDERR_FILENO) == 1;
}

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

#endif

}  // namespace yov
