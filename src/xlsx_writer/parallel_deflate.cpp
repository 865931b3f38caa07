#include "parallel_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>

#include "workbook/error.h"

namespace yov {

namespace {

// On report sheet XML, level 5 makes a stream within 0.2 % of level 6's size in two thirds of
// its time; the faster levels (and libraries) grow the report by a tenth or more.
constexpr int kLevel = 5;
// A piece's text is compressed in parts of about this size.
constexpr std::size_t kPartBytes = std::size_t{1} << 20;

}  // namespace

// One piece as a raw deflate stream of its own: a sync flush ends it on a byte boundary so
// that the next piece's blocks can follow it directly.
struct ParallelDeflate::Slot final : DeflatePiece {
    Maker make;
    std::string input;
    std::string output;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    bool last = false;
    bool busy = false;
    z_stream stream{};
    bool open = false;

    ~Slot() { close(); }

    std::string& text() override { return input; }
    void compress_if_full() override {
        if (input.size() >= kPartBytes) {
            compress(Z_NO_FLUSH);
        }
    }

    // Makes and compresses the piece; throws what the maker threw or Error.
    void run() {
        output.clear();
        crc = 0;
        size = 0;
        if (deflateInit2(&stream, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            throw std::bad_alloc();
        }
        open = true;
        if (make) {
            input.clear();
            make(*this);
            make = nullptr;
        }
        compress(last ? Z_FINISH : Z_SYNC_FLUSH);
        close();
    }

    void close() {
        if (open) {
            deflateEnd(&stream);
            open = false;
        }
    }

    void compress(int flush) {
        crc = static_cast<std::uint32_t>(crc32_combine(
            crc,
            crc32(0, reinterpret_cast<const Bytef*>(input.data()), static_cast<uInt>(input.size())),
            static_cast<z_off_t>(input.size())));
        size += input.size();
        // Sheet XML shrinks to about a tenth; the room grows when a piece does not.
        std::size_t used = output.size();
        output.resize(std::max<std::size_t>(output.capacity(), used + input.size() / 4 + 4096));
        stream.next_in = reinterpret_cast<Bytef*>(input.data());
        stream.avail_in = static_cast<uInt>(input.size());
        int result = Z_OK;
        for (;;) {
            stream.next_out = reinterpret_cast<Bytef*>(output.data() + used);
            stream.avail_out = static_cast<uInt>(output.size() - used);
            result = deflate(&stream, flush);
            used = output.size() - stream.avail_out;
            const bool room_ran_out = stream.avail_out == 0;
            if (result == Z_STREAM_END || result == Z_STREAM_ERROR || !room_ran_out) {
                break;
            }
            output.resize(2 * output.size());
        }
        output.resize(used);
        // A flush that ended exactly at the end of the room has nothing left for the next call.
        const bool flushed = result == Z_OK || result == Z_BUF_ERROR;
        const bool complete =
            flush == Z_FINISH ? result == Z_STREAM_END : flushed && stream.avail_in == 0;
        if (!complete) {
            throw Error("cannot compress the sheet data");
        }
        input.clear();
    }
};

unsigned ParallelDeflate::default_threads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores, 1u, 8u);
}

ParallelDeflate::ParallelDeflate(unsigned threads, Sink sink) : sink_(std::move(sink)) {
    const unsigned workers = threads <= 1 ? 0 : threads;
    // One piece per thread and one for the sink keep every thread busy.
    const std::size_t slots = workers == 0 ? 1 : workers + 1;
    for (std::size_t s = 0; s < slots; ++s) {
        slots_.push_back(std::make_unique<Slot>());
    }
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
        submit(nullptr, &data, false);
    }
}

void ParallelDeflate::add(Maker make) {
    submit(std::move(make), nullptr, false);
}

void ParallelDeflate::finish() {
    if (finished_) {
        return;
    }
    std::string nothing;
    submit(nullptr, &nothing, true);
    while (pending_ > 0) {
        drain_oldest();
    }
    finished_ = true;
}

void ParallelDeflate::submit(Maker make, std::string* data, bool last) {
    if (pending_ == slots_.size()) {
        drain_oldest();
    }
    Slot& slot = *slots_[next_];
    if (data != nullptr) {
        slot.input.swap(*data);
        data->clear();
    }
    slot.make = std::move(make);
    slot.last = last;
    if (threads_.empty()) {
        slot.run();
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
    Slot& slot = *slots_[oldest_];
    {
        std::unique_lock lock(mutex_);
        work_done_.wait(lock, [&] { return !slot.busy || failure_; });
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }
    sink_(slot.output);
    crc_ =
        static_cast<std::uint32_t>(crc32_combine(crc_, slot.crc, static_cast<z_off_t>(slot.size)));
    size_ += slot.size;
    oldest_ = (oldest_ + 1) % slots_.size();
    --pending_;
    ++written_;
}

void ParallelDeflate::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_ready_.wait(lock, [&] { return closing_ || !queue_.empty(); });
        if (closing_) {
            return;
        }
        Slot& slot = *slots_[queue_.front()];
        queue_.erase(queue_.begin());
        lock.unlock();
        std::exception_ptr failure;
        try {
            slot.run();
        } catch (...) {
            slot.close();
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
