#include "parallel_deflate.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>
#include <vector>

#include "workbook/error.h"

namespace yov {

namespace {

// On report sheet XML, ISA-L's level 1 compresses about ten times as fast as zlib level 5 but
// makes a stream about 16 % larger than zlib level 6 does, where level 5 makes one as small as
// level 6 in two thirds of its time. Pieces are streams of their own, so a share of them by
// zlib gives a stream of the mean size: one piece in kZlibEvery by zlib level 5 keeps the
// report about 12 % larger than level 6 would, at a third of level 5's time (ISA-L's level 3
// alone takes more time for a report about 15 % larger).
constexpr std::size_t kZlibEvery = 4;
constexpr int kZlibLevel = 5;
constexpr std::uint32_t kIsalLevel = 1;
// The level's working room at its largest: more of the text per block, smaller output.
constexpr std::uint32_t kIsalRoom = ISAL_DEF_LVL1_EXTRA_LARGE;
// A piece's text is compressed in parts of about this size.
constexpr std::size_t kPartBytes = std::size_t{1} << 20;

}  // namespace

// One piece as a raw deflate stream of its own, by zlib or ISA-L: a sync flush ends it on a
// byte boundary so that the next piece's blocks can follow it directly.
struct ParallelDeflate::Slot final : DeflatePiece {
    Maker make;
    std::string input;
    std::string output;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    bool last = false;
    bool by_zlib = false;
    bool busy = false;
    isal_zstream isal{};
    std::vector<std::uint8_t> isal_room = std::vector<std::uint8_t>(kIsalRoom);
    z_stream zlib{};
    bool zlib_open = false;

    ~Slot() { close(); }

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
        if (by_zlib) {
            if (deflateInit2(&zlib, kZlibLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
                Z_OK) {
                throw std::bad_alloc();
            }
            zlib_open = true;
        } else {
            isal_deflate_init(&isal);
            isal.level = kIsalLevel;
            isal.level_buf = isal_room.data();
            isal.level_buf_size = static_cast<std::uint32_t>(isal_room.size());
        }
        if (make) {
            input.clear();
            make(*this);
            make = nullptr;
        }
        compress(true);
        close();
    }

    void close() {
        if (zlib_open) {
            deflateEnd(&zlib);
            zlib_open = false;
        }
    }

    // Compresses what input holds; at the end of the piece, flushes it to a byte boundary or,
    // for the stream's last piece, finishes the stream.
    void compress(bool end_of_piece) {
        crc =
            crc32_gzip_refl(crc, reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
        size += input.size();
        // Sheet XML shrinks to a tenth or so; the room grows when a piece does not.
        const std::size_t used = output.size();
        output.resize(std::max<std::size_t>(output.capacity(), used + input.size() / 4 + 4096));
        const std::size_t made =
            by_zlib ? compress_by_zlib(end_of_piece, used) : compress_by_isal(end_of_piece, used);
        output.erase(made);
        input.clear();
    }

    // Both give the end of the output written, which starts at used.
    std::size_t compress_by_zlib(bool end_of_piece, std::size_t used) {
        const int flush = !end_of_piece ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        zlib.next_in = reinterpret_cast<Bytef*>(input.data());
        zlib.avail_in = static_cast<uInt>(input.size());
        int result = Z_OK;
        for (;;) {
            zlib.next_out = reinterpret_cast<Bytef*>(output.data() + used);
            zlib.avail_out = static_cast<uInt>(output.size() - used);
            result = deflate(&zlib, flush);
            used = output.size() - zlib.avail_out;
            const bool room_ran_out = zlib.avail_out == 0;
            if (result == Z_STREAM_END || result == Z_STREAM_ERROR || !room_ran_out) {
                break;
            }
            output.resize(output.size() + std::max<std::size_t>(output.size(), 65536));
        }
        // A flush that ended exactly at the end of the room has nothing left for the next call.
        const bool flushed = result == Z_OK || result == Z_BUF_ERROR;
        const bool complete =
            flush == Z_FINISH ? result == Z_STREAM_END : flushed && zlib.avail_in == 0;
        if (!complete) {
            throw Error("cannot compress the sheet data");
        }
        return used;
    }

    std::size_t compress_by_isal(bool end_of_piece, std::size_t used) {
        isal.next_in = reinterpret_cast<std::uint8_t*>(input.data());
        isal.avail_in = static_cast<std::uint32_t>(input.size());
        isal.flush = end_of_piece ? SYNC_FLUSH : NO_FLUSH;
        isal.end_of_stream = end_of_piece && last ? 1 : 0;
        for (;;) {
            isal.next_out = reinterpret_cast<std::uint8_t*>(output.data() + used);
            isal.avail_out = static_cast<std::uint32_t>(output.size() - used);
            if (isal_deflate(&isal) != COMP_OK) {
                throw Error("cannot compress the sheet data");
            }
            used = output.size() - isal.avail_out;
            // Room left over means that everything given so far went out, flushed as asked.
            const bool done = isal.avail_out > 0 && isal.avail_in == 0 &&
                              (isal.end_of_stream == 0 || isal.internal_state.state == ZSTATE_END);
            if (done) {
                return used;
            }
            if (isal.avail_out > 0) {
                throw Error("cannot compress the sheet data");
            }
            output.resize(output.size() + std::max<std::size_t>(output.size(), 65536));
        }
    }
};

// Each thread adds two pieces in flight to the memory held; beyond twelve, more threads gain
// little on sheet XML.
unsigned ParallelDeflate::default_threads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores, 1u, 12u);
}

ParallelDeflate::ParallelDeflate(unsigned threads, Sink sink) : sink_(std::move(sink)) {
    const unsigned workers = threads <= 1 ? 0 : threads;
    // Two pieces per thread and one for the sink keep every thread busy while the sink waits
    // on a piece that takes longer than those after it (rows with long texts, say).
    const std::size_t slots = workers == 0 ? 1 : 2 * workers + 1;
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

void ParallelDeflate::restart() {
    written_ = 0;
    submitted_ = 0;
    crc_ = 0;
    size_ = 0;
    finished_ = false;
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
    slot.by_zlib = submitted_ % kZlibEvery == kZlibEvery - 1;
    ++submitted_;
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
