#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace yov {

// Calls that a worker thread hands to the window's thread, which carries them out in order
// when it drains the queue. Bounded: a worker that gets far ahead waits for room.
class CallQueue {
  public:
    explicit CallQueue(std::size_t capacity) : capacity_(capacity) {}

    // Adds call at the end; waits while the queue is full.
    void push(std::function<void()> call);
    // Adds call and waits until it has been carried out.
    void push_and_wait(std::function<void()> call);
    // Carries out the calls queued so far on the calling thread. A drain that starts while
    // one is going (a dialog's own event loop) does nothing, so that the order holds.
    void drain();

  private:
    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> calls_;
    bool draining_ = false;
};

}  // namespace yov
