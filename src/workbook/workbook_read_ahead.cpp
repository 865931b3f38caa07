/*
 * Runs read_excel_file on a background thread and hands the outcome to take(). The result crosses
 * under mutex_, with done_ as the signal, while progress and the stop request pass through the
 * atomics of the relay.
 */
#include "workbook/workbook_read_ahead.h"

#include <chrono>
#include <utility>

#include "workbook/xlsx_reader.h"

namespace yov {

namespace {

// How often a waiting take() passes on the progress and looks for a stop.
constexpr std::chrono::milliseconds kPollInterval{50};

}  // namespace

void WorkbookReadAhead::Relay::advance(std::uint64_t done_now, std::uint64_t total_now) {
    total.store(total_now);
    done.store(done_now);
}

WorkbookReadAhead::WorkbookReadAhead(std::string path) : path_(std::move(path)) {
    if (std::thread::hardware_concurrency() >= 4)
        thread_ = std::thread([this] { read(); });
}

WorkbookReadAhead::~WorkbookReadAhead() {
    relay_.stop = true;
    if (thread_.joinable())
        thread_.join();
}

// Catches everything, since an exception that leaves a thread's function ends the program. The
// read fills locals, so the mutex is held only for the handover.
void WorkbookReadAhead::read() {
    std::optional<Table> table;
    std::exception_ptr failure;
    try {
        table = read_excel_file(path_, relay_);
    } catch (...) {
        failure = std::current_exception();
    }
    {
        const std::lock_guard lock(mutex_);
        table_ = std::move(table);
        failure_ = failure;
        done_ = true;
    }
    finished_.notify_all();
}

Table WorkbookReadAhead::take(Progress& progress) {
    if (!thread_.joinable())
        return read_excel_file(path_, progress);
    std::unique_lock lock(mutex_);
    while (!finished_.wait_for(lock, kPollInterval, [this] { return done_; })) {
        // Reporting runs without the lock, so a slow progress callback does not keep read() from
        // publishing its result.
        lock.unlock();
        try {
            report_progress(progress, relay_.done.load(), relay_.total.load());
        } catch (const Stopped&) {
            relay_.stop = true;
            throw;
        }
        lock.lock();
    }
    if (failure_)
        std::rethrow_exception(failure_);
    report_progress(progress, relay_.done.load(), relay_.total.load());
    return std::move(*table_);
}

}  // namespace yov
