#pragma once

namespace yov::cli {

// Lets SIGINT and SIGTERM, and on Windows Ctrl+C, Ctrl+Break and closing the console (taken as
// SIGINT), ask the run to stop instead of ending the process, so that the run can remove its
// temporary report file on the way out.
void catch_stop_signals();

// The first stop signal received (SIGINT or SIGTERM), 0 while none came. May be called from
// any thread.
int stop_signal_received();

}  // namespace yov::cli
