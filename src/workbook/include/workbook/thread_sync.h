#pragma once

#include <chrono>
#include <mutex>

#ifndef _WIN32
#include <condition_variable>
#endif

namespace yov {

// The mutex and condition variable of the threads that hand work to each other. On Windows they
// are the system's slim lock and condition variable: the MinGW runtime's pthread ones behind
// std::mutex wait in a kernel object for every contended lock and every wait, a system call each
// time (under Wine a round trip to its server), where the slim ones spin briefly and wait on the
// lock's address.
#ifdef _WIN32

class Mutex {
  public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock();
    bool try_lock();
    void unlock();

  private:
    friend class ConditionVariable;
    void* lock_ = nullptr;  // an SRWLOCK, which is one pointer, unlocked when null
};

class ConditionVariable {
  public:
    ConditionVariable() = default;
    ConditionVariable(const ConditionVariable&) = delete;
    ConditionVariable& operator=(const ConditionVariable&) = delete;

    void notify_one() noexcept;
    void notify_all() noexcept;
    void wait(std::unique_lock<Mutex>& lock);
    template <typename Ready>
    void wait(std::unique_lock<Mutex>& lock, Ready ready) {
        while (!ready()) {
            wait(lock);
        }
    }
    // Gives false when the time ran out with ready still false.
    template <typename Rep, typename Period, typename Ready>
    bool wait_for(std::unique_lock<Mutex>& lock, std::chrono::duration<Rep, Period> time,
                  Ready ready) {
        const auto end = std::chrono::steady_clock::now() + time;
        while (!ready()) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= end) {
                return false;
            }
            wait_for_milliseconds(lock,
                                  std::chrono::ceil<std::chrono::milliseconds>(end - now).count());
        }
        return true;
    }
    template <typename Rep, typename Period>
    void wait_for(std::unique_lock<Mutex>& lock, std::chrono::duration<Rep, Period> time) {
        wait_for_milliseconds(lock, std::chrono::ceil<std::chrono::milliseconds>(time).count());
    }

  private:
    void wait_for_milliseconds(std::unique_lock<Mutex>& lock, long long milliseconds);

    void* variable_ = nullptr;  // a CONDITION_VARIABLE, which is one pointer, empty when null
};

#else

using Mutex = std::mutex;
using ConditionVariable = std::condition_variable;

#endif

}  // namespace yov
