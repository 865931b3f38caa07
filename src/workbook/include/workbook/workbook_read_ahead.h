#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "workbook/progress.h"
#include "workbook/table.h"
#include "workbook/thread_sync.h"

namespace yov {

// Reads a workbook's first worksheet (read_excel_file) on a thread of its own from the moment
// it is made, so that it can be read while the caller does other work. On a machine with
// fewer than four cores (two reads of two threads each) it reads nothing ahead and take() does
// all the reading. Destroying it stops a read still going and waits for its thread.
class WorkbookReadAhead {
  public:
    explicit WorkbookReadAhead(std::string path);
    ~WorkbookReadAhead();
    WorkbookReadAhead(const WorkbookReadAhead&) = delete;
    WorkbookReadAhead& operator=(const WorkbookReadAhead&) = delete;

    const std::string& path() const { return path_; }

    // Waits for the read and gives its table, or rethrows its failure (an Error that begins
    // "Error reading Excel file: "). Meanwhile it reports the read's progress to progress on
    // the calling thread, and throws Stopped, stopping the read, when progress asks for a stop.
    // Called once.
    Table take(Progress& progress);

  private:
    class Relay final : public Progress {
      public:
        void advance(std::uint64_t done, std::uint64_t total) override;
        bool stop_requested() const override { return stop.load(); }

        std::atomic<std::uint64_t> done{0};
        std::atomic<std::uint64_t> total{0};
        std::atomic<bool> stop{false};
    };

    void read();

    std::string path_;
    Relay relay_;
    Mutex mutex_;
    ConditionVariable finished_;
    bool done_ = false;
    std::optional<Table> table_;
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace yov
