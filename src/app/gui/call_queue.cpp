/*
 * One mutex guards the queue, and one condition variable signals both room for waiting pushes and
 * the end of a waited-for call.
 */
#include "call_queue.h"

#include <utility>

namespace yov {

void CallQueue::push(std::function<void()> call) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return calls_.size() < capacity_; });
    calls_.push_back(std::move(call));
}

// Must not be called on the draining thread, which would wait for itself.
void CallQueue::push_and_wait(std::function<void()> call) {
    bool done = false;
    push([&] {
        call();
        const std::lock_guard lock(mutex_);
        done = true;
        changed_.notify_all();
    });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done; });
}

void CallQueue::drain() {
    std::deque<std::function<void()>> taken;
    {
        const std::lock_guard lock(mutex_);
        if (draining_)
            return;
        draining_ = true;
        taken.swap(calls_);
        changed_.notify_all();
    }
    // Runs unlocked, because push_and_wait's wrapper takes the mutex itself.
    for (auto& call : taken)
        call();
    const std::lock_guard lock(mutex_);
    draining_ = false;
}

}  // namespace yov
