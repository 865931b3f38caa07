/*
 * Splits a run's output between two streams, passes progress on to the bar and answers questions
 * without reading any input.
 */
#include "console_view.h"

#include <ostream>

#include "stop_signals.h"

namespace yov::cli {

void ConsoleView::set_status(std::string_view text, std::string_view /*color_key*/) {
    out_ << text << '\n';
}

void ConsoleView::set_button_enabled(RunButton /*button*/, bool /*enabled*/) {}

void ConsoleView::set_run_button_background(std::string_view /*color_key*/) {}

void ConsoleView::process_pending_events() {}

void ConsoleView::set_progress(std::string_view stage, std::uint64_t done, std::uint64_t total) {
    if (bar_ != nullptr)
        bar_->show(stage, done, total);
}

// Once a signal is recorded its number is never reset, so a requested stop stays requested.
bool ConsoleView::stop_requested() const {
    return stop_signal_received() != 0;
}

// The streams buffer separately; without the flush, earlier status lines could appear after the
// warning.
void ConsoleView::show_warning(std::string_view title, std::string_view message) {
    out_.flush();
    err_ << title << ": " << message << std::endl;
}

void ConsoleView::show_error(std::string_view title, std::string_view message) {
    out_.flush();
    err_ << title << ": " << message << std::endl;
}

// The message is still printed, as its text would otherwise be lost.
bool ConsoleView::ask_yes_no(std::string_view /*title*/, std::string_view message) {
    out_ << message << '\n';
    return false;
}

void ConsoleView::open_folder(const std::string& /*folder*/, const std::string& /*report*/) {}

}  // namespace yov::cli
