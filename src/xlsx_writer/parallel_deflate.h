#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace yov {

// One raw deflate stream (level 6) made of chunks compressed side by side: each chunk by its
// own stream ended on a byte boundary (the last one finishing the stream), joined in order,
// with the CRC-32 of the whole. A fixed number of chunks is in flight, so memory stays bounded
// however long the stream is. Not for use from two threads.
class ParallelDeflate {
  public:
    // Gives the compressed bytes in stream order, on the thread that calls add and finish.
    using Sink = std::function<void(std::string_view compressed)>;

    // threads: compressing threads; 0 or 1 compresses on the caller's thread.
    ParallelDeflate(unsigned threads, Sink sink);
    ~ParallelDeflate();
    ParallelDeflate(const ParallelDeflate&) = delete;
    ParallelDeflate& operator=(const ParallelDeflate&) = delete;

    // Adds the bytes of data to the stream and leaves data empty (its room kept for reuse).
    // May wait for earlier chunks; throws what the sink or a compressing thread threw.
    void add(std::string& data);
    // Ends the stream; throws as add does.
    void finish();

    std::uint32_t crc() const { return crc_; }
    std::uint64_t size() const { return size_; }

    // The compressing threads a writer uses on this machine: up to 8, at most one per core.
    static unsigned default_threads();

  private:
    struct Slot {
        std::string input;
        std::string output;
        std::uint32_t crc = 0;
        bool last = false;
        bool busy = false;
    };

    void submit(std::string& data, bool last);
    void drain_oldest();
    void work();
    void stop_threads();

    Sink sink_;
    std::vector<Slot> slots_;
    std::size_t next_ = 0;            // slot the next chunk goes into
    std::size_t oldest_ = 0;          // slot whose output goes to the sink next
    std::size_t pending_ = 0;         // chunks submitted and not yet given to the sink
    std::vector<std::size_t> queue_;  // slots waiting for a thread
    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable work_done_;
    bool closing_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
    std::uint32_t crc_ = 0;
    std::uint64_t size_ = 0;
    bool finished_ = false;
};

}  // namespace yov
