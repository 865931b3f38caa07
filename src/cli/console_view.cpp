#include "console_view.h"

#include <ostream>

#include "stop_signals.h"

namespace yov::cli {

void console_view::set_status(std::string_view text, std::string_view /*color_key*/) {
    out_ << text << '\n';
}

void console_view::set_button_enabled(run_button /*button*/, bool /*enabled*/) {}

void console_view::set_run_button_background(std::string_view /*color_key*/) {}

void console_view::process_pending_events() {}

void console_view::set_progress(std::string_view stage, std::uint64_t done, std::uint64_t total) {
    if (bar_ != nullptr)
        bar_->show(stage, done, total);
}

bool console_view::stop_requested() const {
    return stop_signal_received() != 0;
}

void console_view::show_warning(std::string_view title, std::string_view message) {
    out_.flush();
    err_ << title << ": " << message << std::endl;
}

void console_view::show_error(std::string_view title, std::string_view message) {
    out_.flush();
    err_ << title << ": " << message << std::endl;
}

bool console_view::ask_yes_no(std::string_view /*title*/, std::string_view message) {
    out_ << message << '\n';
    return false;
}

void console_view::open_folder(const std::string& /*path*/) {}

}  // namespace yov::cli
