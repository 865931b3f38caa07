#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace yov::cli {

// One line on a terminal that shows the current stage and how far it is ("Matching sets
// [#####-----]  50%"), redrawn in place at most five times a second.
class ProgressBar {
  public:
    explicit ProgressBar(std::streambuf& terminal) : terminal_(terminal) {}

    // Draws done of total for stage (no percent while total is 0); skipped when the line was
    // drawn less than a fifth of a second ago and the stage is the same. Any thread.
    void show(std::string_view stage, std::uint64_t done, std::uint64_t total);
    // Blanks the line, so that other output starts at the line's beginning. Any thread.
    void clear();

  private:
    void write(const std::string& text);

    std::streambuf& terminal_;
    std::mutex mutex_;
    std::string stage_;
    std::size_t drawn_width_ = 0;
    std::chrono::steady_clock::time_point drawn_at_{};
};

// Passes everything written to target, clearing the progress bar first.
class ClearingBuffer final : public std::streambuf {
  public:
    ClearingBuffer(std::streambuf& target, ProgressBar& bar) : target_(target), bar_(bar) {}

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

  private:
    std::streambuf& target_;
    ProgressBar& bar_;
};

}  // namespace yov::cli
