#include "windows_startup.h"

#ifdef _WIN32
// The taskbar identity call exists from Windows 7 on.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif
#include <shobjidl.h>
#include <windows.h>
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

#else

void hide_console_window() {}

void set_app_user_model_id() {}

#endif

}  // namespace yov
