// The handing-over threads' mutex and condition variable: waits end when told, and timed waits
// end when their time runs out, on every platform's form of them.
#include "workbook/thread_sync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace yov {
namespace {

using namespace std::chrono_literals;

// Checks that one notify_all wakes four waiting threads, and that each of them passes its
// condition.
TEST(ThreadSync, EveryWaiterToldWakesWithItsConditionMet) {
    Mutex mutex;
    ConditionVariable changed;
    int stage = 0;
    int woken = 0;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&] {
            std::unique_lock lock(mutex);
            // The condition is tested under the mutex before the first sleep, so a waiter that
            // starts after stage became 1 passes at once.
            changed.wait(lock, [&] { return stage == 1; });
            ++woken;
            changed.notify_all();
        });
    }
    {
        std::lock_guard lock(mutex);
        stage = 1;
    }
    changed.notify_all();
    {
        std::unique_lock lock(mutex);
        // Each waiter raises woken under the same mutex and then notifies, so the fourth ends this
        // wait; the 60 seconds only bound a run that fails.
        EXPECT_TRUE(changed.wait_for(lock, 60s, [&] { return woken == 4; }));
    }
    for (std::thread& waiter : waiters) {
        waiter.join();
    }
}

TEST(ThreadSync, TimedWaitsEndWhenTheTimeRunsOut) {
    Mutex mutex;
    ConditionVariable never;
    std::unique_lock lock(mutex);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(never.wait_for(lock, 30ms, [] { return false; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
    // Without a condition this wait may wake early, so only the lock is checked afterwards.
    never.wait_for(lock, 1ms);
    bool taken_elsewhere = true;
    // Another thread has to ask, since a thread must not try a plain mutex it already holds.
    std::thread([&] {
        taken_elsewhere = mutex.try_lock();
        if (taken_elsewhere) {
            mutex.unlock();
        }
    }).join();
    EXPECT_FALSE(taken_elsewhere) << "the wait gave the lock back held";
}

}  // namespace
}  // namespace yov
