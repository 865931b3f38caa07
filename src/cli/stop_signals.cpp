#include "stop_signals.h"

#include <atomic>
#include <csignal>

#include "app/platform.h"

namespace yov::cli {

namespace {

// Lock-free, so that the handler may touch it.
std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void record_stop_signal(int signal) {
    int none = 0;
    received.compare_exchange_strong(none, signal);
}

// Windows' Ctrl+C, Ctrl+Break and console close: the run stops as on SIGINT.
void record_console_stop() {
    record_stop_signal(SIGINT);
}

}  // namespace

void catch_stop_signals() {
    std::signal(SIGINT, record_stop_signal);
    std::signal(SIGTERM, record_stop_signal);
    catch_console_stops(record_console_stop);
}

int stop_signal_received() {
    return received.load();
}

}  // namespace yov::cli
