/*
 * Builds a mutex and a condition variable on the Windows slim lock primitives, each kept in a
 * plain void* member that is reinterpreted in place. Waits release the mutex while asleep and take
 * it again before returning, so the caller must already hold it.
 */
#include "workbook/thread_sync.h"

#ifdef _WIN32

#include <windows.h>

#include <algorithm>

namespace yov {

namespace {

PSRWLOCK srw(void*& lock) {
    // The cast is valid only while the system type is exactly pointer-sized.
    static_assert(sizeof(SRWLOCK) == sizeof(void*));
    return reinterpret_cast<PSRWLOCK>(&lock);
}

PCONDITION_VARIABLE condition(void*& variable) {
    static_assert(sizeof(CONDITION_VARIABLE) == sizeof(void*));
    return reinterpret_cast<PCONDITION_VARIABLE>(&variable);
}

}  // namespace

void Mutex::lock() {
    AcquireSRWLockExclusive(srw(lock_));
}

bool Mutex::try_lock() {
    return TryAcquireSRWLockExclusive(srw(lock_)) != 0;
}

void Mutex::unlock() {
    ReleaseSRWLockExclusive(srw(lock_));
}

void ConditionVariable::notify_one() noexcept {
    WakeConditionVariable(condition(variable_));
}

void ConditionVariable::notify_all() noexcept {
    WakeAllConditionVariable(condition(variable_));
}

void ConditionVariable::wait(std::unique_lock<Mutex>& lock) {
    // The final 0 says the lock is held exclusively, the only mode Mutex takes.
    SleepConditionVariableSRW(condition(variable_), srw(lock.mutex()->lock_), INFINITE, 0);
}

void ConditionVariable::wait_for_milliseconds(std::unique_lock<Mutex>& lock,
                                              long long milliseconds) {
    // INFINITE is the largest DWORD; a finite wait stays below it.
    const auto bounded = static_cast<DWORD>(std::clamp<long long>(milliseconds, 0, INFINITE - 1));
    // The result is dropped, so a timeout looks like a wakeup and callers must recheck their
    // condition.
    SleepConditionVariableSRW(condition(variable_), srw(lock.mutex()->lock_), bounded, 0);
}

}  // namespace yov

#endif
