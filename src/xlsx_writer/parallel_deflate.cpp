#include "parallel_deflate.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "workbook/error.h"

namespace yov {

namespace {

// On report sheet XML, ISA-L's level 3 makes a stream about 15 % larger than zlib level 6 in a
// quarter of its time (half of zlib level 5's); its levels 1 and 2 are faster still but grow
// the report by more than that.
constexpr std::uint32_t kLevel = 3;
// The level's working room at its largest: more of the text per block makes both smaller
// output and fewer passes.
constexpr std::uint32_t kLevelRoom = ISAL_DEF_LVL3_EXTRA_LARGE;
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
    isal_zstream stream{};
    std::vector<std::uint8_t> level_room = std::vector<std::uint8_t>(kLevelRoom);

    std::string& text() override { return input; }
    void compress_if_full() override {
        if (input.size() >= kPartBytes) {
            compress(false);
        }
    }

    // Makes and compresses the piece; throws what the maker threw or Error.
    void run() {
        output.clear();
        crc = 0;
        size = 0;
        isal_deflate_init(&stream);
        stream.level = kLevel;
        stream.level_buf = level_room.data();
        stream.level_buf_size = static_cast<std::uint32_t>(level_room.size());
        if (make) {
            input.clear();
            make(*this);
            make = nullptr;
        }
        compress(true);
    }

    // Compresses what input holds; at the end of the piece, flushes it to a byte boundary or,
    // for the stream's last piece, finishes the stream.
    void compress(bool end_of_piece) {
        crc =
            crc32_gzip_refl(crc, reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
        size += input.size();
        // Sheet XML shrinks to about a tenth; the room grows when a piece does not.
        std::size_t used = output.size();
        output.resize(std::max<std::size_t>(output.capacity(), used + input.size() / 4 + 4096));
        stream.next_in = reinterpret_cast<std::uint8_t*>(input.data());
        stream.avail_in = static_cast<std::uint32_t>(input.size());
        stream.flush = end_of_piece ? SYNC_FLUSH : NO_FLUSH;
        stream.end_of_stream = end_of_piece && last ? 1 : 0;
        for (;;) {
            stream.next_out = reinterpret_cast<std::uint8_t*>(output.data() + used);
            stream.avail_out = static_cast<std::uint32_t>(output.size() - used);
            if (isal_deflate(&stream) != COMP_OK) {
                throw Error("cannot compress the sheet data");
            }
            used = output.size() - stream.avail_out;
            // Room left over means that everything given so far went out, flushed as asked.
            const bool done =
                stream.avail_out > 0 && stream.avail_in == 0 &&
                (stream.end_of_stream == 0 || stream.internal_state.state == ZSTATE_END);
            if (done) {
                break;
            }
            if (stream.avail_out > 0) {
                throw Error("cannot compress the sheet data");
            }
            output.resize(output.size() + std::max<std::size_t>(output.size(), 65536));
        }
        output.erase(used);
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
