#include "stop_signals.h"

#include <atomic>
#include <csignal>

namespace yov::cli {

namespace {

// Lock-free, so that the handler may touch it.
std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void record_stop_signal(int signal) {
    int none = 0;
    received.compare_exchange_strong(none, signal);
}

}  // namespace

void catch_stop_signals() {
    std::signal(SIGINT, record_stop_signal);
    std::signal(SIGTERM, record_stop_signal);
}

int stop_signal_received() {
    return received.load();
}

}  // namespace yov::cli
