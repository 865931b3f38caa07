/*
 * Circulates buffer indices between two queues under one mutex. The producer thread takes an index
 * from free_, fills that buffer with the lock released, and queues it on full_; next() lends out
 * the front piece and gives its buffer back on the following call. Without a second core no thread
 * starts, and next() reads the source straight into buffer 0.
 */
#include "inflate_pipe.h"

namespace yov {

namespace {

constexpr std::size_t kBuffers = 4;

}  // namespace

InflatePipe::InflatePipe(ByteSource& source, std::size_t buffer_bytes)
    : source_(source), buffer_bytes_(buffer_bytes) {
    for (std::size_t i = 0; i < kBuffers; ++i) {
        buffers_.push_back(std::make_unique<char[]>(buffer_bytes_));
        free_.push_back(i);
    }
    if (std::thread::hardware_concurrency() > 1)
        thread_ = std::thread([this] { produce(); });
}

InflatePipe::~InflatePipe() {
    if (!thread_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void InflatePipe::produce() {
    for (;;) {
        std::size_t buffer = 0;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || !free_.empty(); });
            if (stopping_)
                return;
            buffer = free_.front();
            free_.pop_front();
        }
        std::size_t size = 0;
        std::exception_ptr failure;
        try {
            size = source_.read(buffers_[buffer].get(), buffer_bytes_);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            if (failure) {
                failure_ = failure;
            } else {
                full_.push_back({buffer, size});
            }
        }
        changed_.notify_all();
        // The empty piece that marks the end has been queued by now, so the consumer wakes to it.
        if (failure || size == 0)
            return;
    }
}

std::string_view InflatePipe::next() {
    if (!thread_.joinable()) {
        const std::size_t size = source_.read(buffers_[0].get(), buffer_bytes_);
        return {buffers_[0].get(), size};
    }
    std::unique_lock lock(mutex_);
    // Only now is the view from the previous call done with, so its buffer may be overwritten.
    if (held_) {
        free_.push_back(full_.front().buffer);
        full_.pop_front();
        held_ = false;
        changed_.notify_all();
    }
    changed_.wait(lock, [this] { return !full_.empty() || failure_; });
    // Pieces queued before the failure are handed out first; failure_ stays set, so later calls
    // throw again.
    if (full_.empty())
        std::rethrow_exception(failure_);
    const Piece piece = full_.front();
    // The end piece stays at the front with held_ false, so further calls return empty too.
    if (piece.size == 0)
        return {};
    held_ = true;
    return {buffers_[piece.buffer].get(), piece.size};
}

}  // namespace yov
