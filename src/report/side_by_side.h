#pragma once

#include <cstddef>
#include <functional>

namespace yov {

// Runs work(k) for k in [0, count) on up to `threads` threads, the calling one among them, each
// taking `grab` items at a time; the calling thread reports the items done to tick after each
// of its grabs and once at the end. A stop (stop_requested, asked by the other threads between
// grabs) or a failure ends them all: the failure, or what tick threw, is passed on once every
// thread has ended.
void run_side_by_side(std::size_t count, std::size_t grab, unsigned threads,
                      const std::function<void(std::size_t)>& work,
                      const std::function<void(std::size_t)>& tick,
                      const std::function<bool()>& stop_requested);

}  // namespace yov
