/*
 * Draws a one-line progress bar on a terminal and keeps other output from landing on top of it.
 * ProgressBar remembers the stage, width and time of its last drawing, all guarded by one mutex,
 * and uses them to skip redraws and to blank leftovers. ClearingBuffer clears the bar, then hands
 * the characters to its target, so the next show puts the bar back below or after them.
 */
#include "progress_bar.h"

#include <algorithm>

namespace yov::cli {

namespace {

constexpr std::size_t kBarWidth = 20;
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

std::string line_of(std::string_view stage, std::uint64_t done, std::uint64_t total) {
    std::string line(stage);
    if (total == 0)
        return line + " ...";
    // Capping done at total keeps percent at 100 or less, which the bar's fill and the padding to
    // three digits both need. For 1 of 3, percent is 33 and filled is 33 * 20 / 100 = 6, giving 6
    // '#' and 14 '-'.
    const std::uint64_t percent = std::min<std::uint64_t>(done, total) * 100 / total;
    const std::size_t filled = static_cast<std::size_t>(percent * kBarWidth / 100);
    line += " [";
    line.append(filled, '#');
    line.append(kBarWidth - filled, '-');
    line += "] ";
    const std::string number = std::to_string(percent);
    line.append(3 - number.size(), ' ');
    return line + number + "%";
}

}  // namespace

void ProgressBar::show(std::string_view stage, std::uint64_t done, std::uint64_t total) {
    const std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    // The end of a stage is always drawn, so that a fast stage does not seem to stop short.
    const bool finished = total > 0 && done >= total;
    if (stage == stage_ && drawn_width_ > 0 && now - drawn_at_ < kRedrawInterval && !finished)
        return;
    stage_ = stage;
    drawn_at_ = now;
    const std::string line = line_of(stage, done, total);
    // Blanks cover what is left of a longer earlier line.
    std::string text = "\r";
    text += line;
    if (line.size() < drawn_width_)
        text.append(drawn_width_ - line.size(), ' ');
    write(text);
    drawn_width_ = line.size();
}

void ProgressBar::clear() {
    const std::lock_guard lock(mutex_);
    if (drawn_width_ == 0)
        return;
    // The first and last characters become carriage returns, so a width of 10 gives 10 blanks
    // between them and leaves the cursor at the line's start.
    std::string blank(drawn_width_ + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    write(blank);
    drawn_width_ = 0;
    // The next show draws at once, whatever the stage.
    stage_.clear();
}

// Takes no lock: show and clear call it with the mutex held, and locking again would deadlock.
void ProgressBar::write(const std::string& text) {
    terminal_.sputn(text.data(), static_cast<std::streamsize>(text.size()));
    terminal_.pubsync();
}

ClearingBuffer::int_type ClearingBuffer::overflow(int_type c) {
    // An eof argument carries no character, so the bar stays, and a value other than eof reports
    // success.
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    bar_.clear();
    return target_.sputc(traits_type::to_char_type(c));
}

std::streamsize ClearingBuffer::xsputn(const char* text, std::streamsize count) {
    bar_.clear();
    return target_.sputn(text, count);
}

int ClearingBuffer::sync() {
    return target_.pubsync();
}

}  // namespace yov::cli
