#pragma once

#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "workbook/thread_sync.h"
#include "xml_stream.h"

namespace yov {

// Reads a source on a thread of its own (when the machine has more than one core), a few
// buffers ahead of its consumer: the bytes held are bounded by a small, fixed number of
// buffers. The source is not to be touched by anyone else while the pipe lives; the thread is
// stopped and joined when the pipe is destroyed, whatever the state of either side.
class InflatePipe {
  public:
    // buffer_bytes: the most a piece holds. Larger pieces mean fewer hand-overs between the
    // threads, each a wait on the other, which costs most where waking a thread is dear (Wine).
    explicit InflatePipe(ByteSource& source, std::size_t buffer_bytes = kDefaultBufferBytes);
    ~InflatePipe();
    InflatePipe(const InflatePipe&) = delete;
    InflatePipe& operator=(const InflatePipe&) = delete;

    // The next piece of the source, valid until the next call; empty at its end. Rethrows
    // what reading the source threw, after the pieces read before it.
    std::string_view next();

    static constexpr std::size_t kDefaultBufferBytes = 256 * 1024;

  private:
    struct Piece {
        std::size_t buffer;
        std::size_t size;
    };

    void produce();

    ByteSource& source_;
    std::size_t buffer_bytes_;
    std::vector<std::unique_ptr<char[]>> buffers_;
    Mutex mutex_;
    ConditionVariable changed_;
    std::deque<std::size_t> free_;
    std::deque<Piece> full_;
    std::exception_ptr failure_;
    bool stopping_ = false;
    bool held_ = false;  // the consumer holds the buffer at the front of full_
    std::thread thread_;
};

}  // namespace yov
