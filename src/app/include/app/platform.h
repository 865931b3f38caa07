#pragma once

#include <string>
#include <vector>

namespace yov {

// The program's one layer of Windows-only calls. On other systems each function does nothing
// or gives what the standard library gives.

// Hides the console window that a console program gets on Windows.
void hide_console_window();

// Gives the process its own taskbar identity ("kelposystems.yov.analyzer.v15") on Windows, so
// that its windows group under the program's icon.
void set_app_user_model_id();

// Lets the console show UTF-8 output (the emoji of the status texts) on Windows.
void use_utf8_console();

// True when standard error is a terminal (a console window on Windows), not a file or a pipe.
bool stderr_is_terminal();

// The command-line arguments after the program name, as UTF-8. On Windows main's argv is in
// the ANSI code page, which cannot hold every file name, so the wide command line is used.
std::vector<std::string> utf8_arguments(int argc, char** argv);

}  // namespace yov
