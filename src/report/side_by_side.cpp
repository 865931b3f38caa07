/*
 * Shares the items out in blocks through one atomic counter, so a thread that gets quick items
 * simply takes more blocks. The calling thread works as well and alone runs tick, while the others
 * ask for a stop. The workers are joined on the normal and on the throwing way out, before the
 * locals they refer to go away.
 */
#include "side_by_side.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "workbook/thread_sync.h"

namespace yov {

void run_side_by_side(std::size_t count, std::size_t grab, unsigned threads,
                      const std::function<void(std::size_t)>& work,
                      const std::function<void(std::size_t)>& tick,
                      const std::function<bool()>& stop_requested) {
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    Mutex mutex;
    const auto run_blocks = [&](bool reporting) {
        while (!stop.load(std::memory_order_relaxed)) {
            // With count 10 and grab 4 the blocks are 0 to 4, 4 to 8 and 8 to 10; the next grab
            // gets 12 and ends the thread.
            const std::size_t begin = next.fetch_add(grab);
            if (begin >= count) {
                return;
            }
            const std::size_t end = std::min(count, begin + grab);
            for (std::size_t k = begin; k < end; ++k) {
                work(k);
            }
            const std::size_t now = done.fetch_add(end - begin) + (end - begin);
            if (reporting) {
                tick(now);
            } else if (stop_requested()) {
                stop = true;
            }
        }
    };
    std::vector<std::thread> workers;
    const auto join_all = [&] {
        stop = true;
        for (std::thread& worker : workers) {
            worker.join();
        }
    };
    try {
        // Starts no more workers than there are blocks beyond the caller's first: count 10 and
        // grab 4 give at most two.
        for (unsigned t = 1; t < threads && t * grab < count; ++t) {
            workers.emplace_back([&] {
                try {
                    run_blocks(false);
                } catch (...) {
                    // An exception must not leave a thread's function, so the first one is kept
                    // for the caller.
                    std::lock_guard lock(mutex);
                    if (!failure) {
                        failure = std::current_exception();
                    }
                    stop = true;
                }
            });
        }
        run_blocks(true);
    } catch (...) {
        join_all();
        throw;
    }
    // Loses no block: either all are handed out or a stop is set already, and a taken block is
    // finished unless work throws.
    join_all();
    if (failure) {
        std::rethrow_exception(failure);
    }
    tick(done.load());
}

}  // namespace yov
