#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace yov {

// The program's one layer of Windows-only calls. On other systems each function does nothing
// or gives what the standard library gives.

// Hides the console window that a console program gets on Windows.
void hide_console_window();

// Gives the process its own taskbar identity ("kelposystems.yov.analyzer.v15") on Windows, so
// that its windows group under the program's icon.
void set_app_user_model_id();

// Lets a Windows console show the program's UTF-8 texts (emoji, umlauts) whatever its code page:
// std::cout and std::cerr, where they are a console, write through the console's wide-character
// API; files and pipes keep getting the UTF-8 bytes. Elsewhere it does nothing.
void use_utf8_console();

// The length of the longest start of bytes that does not end inside a UTF-8 sequence: what can
// be shown now, the rest waiting for the bytes that complete its character.
std::size_t complete_utf8_prefix(std::string_view bytes);

// On Windows, calls stop (from another thread) when Ctrl+C, Ctrl+Break or closing the console
// window asks the program to end, and keeps the process alive for the program to end itself;
// a closed console still ends it after a few seconds. Elsewhere it does nothing.
void catch_console_stops(void (*stop)());

// Has the C library give each block of a megabyte or more a mapping of its own, handed back to
// the system once freed. glibc otherwise raises that bound to the largest block freed so far,
// and the room of the freed vectors of one stage stays held in the arenas while the threads of
// the next one take new room. Call it first thing in main; elsewhere it does nothing.
void return_large_blocks_when_freed();

// True when standard error is a terminal (a console window on Windows), not a file or a pipe.
bool stderr_is_terminal();

#ifdef _WIN32
// Opens an Explorer window on the folder of report (a UTF-8 path) with report selected, and
// returns without waiting for it. Gives the empty text, or why the shell did not start it.
std::string show_in_explorer(const std::string& report);
#endif

// The command-line arguments after the program name, as UTF-8. On Windows main's argv is in
// the ANSI code page, which cannot hold every file name, so the wide command line is used.
std::vector<std::string> utf8_arguments(int argc, char** argv);

}  // namespace yov
