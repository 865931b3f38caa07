#include "parallel_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>

#include "workbook/error.h"

namespace yov {

namespace {

constexpr int kLevel = 6;

// One chunk as a piece of a raw deflate stream: a sync flush ends it on a byte boundary so
// that the next chunk's blocks can follow it directly.
void compress_chunk(std::string_view input, bool last, std::string& output, std::uint32_t& crc) {
    z_stream stream{};
    if (deflateInit2(&stream, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::bad_alloc();
    }
    // Sheet XML shrinks to about a tenth; the room grows when a chunk does not.
    output.resize(std::max<std::size_t>(output.capacity(), input.size() / 4 + 4096));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    std::size_t used = 0;
    int result = Z_OK;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(output.data() + used);
        stream.avail_out = static_cast<uInt>(output.size() - used);
        result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
        used = output.size() - stream.avail_out;
        const bool room_ran_out = stream.avail_out == 0;
        if (result == Z_STREAM_END || result == Z_STREAM_ERROR || !room_ran_out) {
            break;
        }
        output.resize(2 * output.size());
    }
    output.resize(used);
    deflateEnd(&stream);
    const bool complete = last ? result == Z_STREAM_END : result == Z_OK && stream.avail_in == 0;
    if (!complete) {
        throw Error("cannot compress the sheet data");
    }
    crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(input.data()), static_cast<uInt>(input.size())));
}

}  // namespace

unsigned ParallelDeflate::default_threads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores, 1u, 8u);
}

ParallelDeflate::ParallelDeflate(unsigned threads, Sink sink) : sink_(std::move(sink)) {
    const unsigned workers = threads <= 1 ? 0 : threads;
    // One chunk per thread and one for the sink keep every thread busy.
    slots_.resize(workers == 0 ? 1 : workers + 1);
    threads_.reserve(workers);
    try {
        for (unsigned t = 0; t < workers; ++t) {
            threads_.emplace_back([this] { work(); });
        }
    } catch (...) {
        stop_threads();
        throw;
    }
}

ParallelDeflate::~ParallelDeflate() {
    stop_threads();
}

void ParallelDeflate::stop_threads() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    work_ready_.notify_all();
    for (std::thread& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

void ParallelDeflate::add(std::string& data) {
    if (!data.empty()) {
        submit(data, false);
    }
}

void ParallelDeflate::finish() {
    if (finished_) {
        return;
    }
    std::string nothing;
    submit(nothing, true);
    while (pending_ > 0) {
        drain_oldest();
    }
    finished_ = true;
}

void ParallelDeflate::submit(std::string& data, bool last) {
    if (pending_ == slots_.size()) {
        drain_oldest();
    }
    Slot& slot = slots_[next_];
    slot.input.swap(data);
    data.clear();
    slot.last = last;
    size_ += slot.input.size();
    if (threads_.empty()) {
        compress_chunk(slot.input, last, slot.output, slot.crc);
    } else {
        {
            std::lock_guard lock(mutex_);
            slot.busy = true;
            queue_.push_back(next_);
        }
        work_ready_.notify_one();
    }
    next_ = (next_ + 1) % slots_.size();
    ++pending_;
}

void ParallelDeflate::drain_oldest() {
    Slot& slot = slots_[oldest_];
    {
        std::unique_lock lock(mutex_);
        work_done_.wait(lock, [&] { return !slot.busy || failure_; });
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }
    sink_(slot.output);
    crc_ = static_cast<std::uint32_t>(
        crc32_combine(crc_, slot.crc, static_cast<z_off_t>(slot.input.size())));
    oldest_ = (oldest_ + 1) % slots_.size();
    --pending_;
}

void ParallelDeflate::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_ready_.wait(lock, [&] { return closing_ || !queue_.empty(); });
        if (closing_) {
            return;
        }
        Slot& slot = slots_[queue_.front()];
        queue_.erase(queue_.begin());
        lock.unlock();
        std::exception_ptr failure;
        try {
            compress_chunk(slot.input, slot.last, slot.output, slot.crc);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        slot.busy = false;
        if (failure && !failure_) {
            failure_ = failure;
        }
        work_done_.notify_all();
    }
}

}  // namespace yov
