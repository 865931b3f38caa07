#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <thread>

#include "workbook/progress.h"

namespace yov::test {

// Records the progress reported, checking that it never runs backwards or past its total and
// comes from the thread that made it, and asks for a stop once it reaches a number of units.
class RecordedProgress final : public Progress {
  public:
    explicit RecordedProgress(std::uint64_t stop_at = std::numeric_limits<std::uint64_t>::max())
        : stop_at_(stop_at) {}
    void advance(std::uint64_t done, std::uint64_t total) override {
        EXPECT_LE(done, total);
        EXPECT_GE(done, done_);
        EXPECT_EQ(std::this_thread::get_id(), made_on_) << "progress from another thread";
        done_ = done;
        total_ = total;
        stop_ = stop_ || done >= stop_at_;
    }
    bool stop_requested() const override { return stop_; }
    std::uint64_t done() const { return done_; }
    std::uint64_t total() const { return total_; }

  private:
    std::thread::id made_on_ = std::this_thread::get_id();
    std::uint64_t stop_at_;
    std::uint64_t done_ = 0;
    std::uint64_t total_ = 0;
    std::atomic<bool> stop_{false};
};

}  // namespace yov::test
