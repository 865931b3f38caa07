#include "parallel_deflate.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <vector>

#include "stream_join.h"
#include "workbook/error.h"
#include "workbook/usable_cores.h"

namespace yov {

namespace {

// On report sheet XML, ISA-L's level 1 compresses about ten times as fast as zlib level 5 but
// makes a stream about 16 to 24 % larger than zlib level 6 does. libdeflate's level 6, which
// compresses whole buffers only, makes one 6 to 8 % smaller than zlib level 6 in about the time
// zlib level 5 takes, and a walk over its blocks (to keep its stream open) adds a sixth to that.
// Pieces are streams of their own, so a share of them by libdeflate gives a stream of the mean
// size: every third piece by it keeps the sheet about 9 to 14 % larger than level 6 would.
constexpr std::size_t kShareEvery = 3;
constexpr int kShareLevel = 6;
// A piece of the share whose text is made in more than one part, which libdeflate cannot take
// as a whole, goes by zlib level 5, which makes a stream about as small as level 6 does.
constexpr int kZlibLevel = 5;
constexpr std::uint32_t kIsalLevel = 1;
// Text that ISA-L's level 1 shrinks more than this many times is long texts said again and
// again (notes, listings of pallets), where level 1 finds a fraction of the matches and zlib
// level 5 stops its search too early: only zlib level 6 comes close to level 6 over the whole
// sheet there, at about the CPU time level 5 takes on plain rows.
constexpr std::size_t kDenseRatio = 16;
constexpr int kDenseZlibLevel = 6;
// The level's usual working room: twice as much makes the sheet a ten-thousandth smaller, and
// every slot holds it.
constexpr std::uint32_t kIsalRoom = ISAL_DEF_LVL1_DEFAULT;
// A piece's text is compressed in parts of about this size.
constexpr std::size_t kPartBytes = std::size_t{1} << 20;
// Room for a part and the row that passes its size, so that the text seldom grows into twice
// the room.
constexpr std::size_t kInputRoomBytes = kPartBytes + kPartBytes / 4;
// The text before a piece that deflate can refer back to.
constexpr std::size_t kWindowBytes = std::size_t{1} << MAX_WBITS;

// The most of a piece's text set aside while the window before it is not there: more than a
// slice of a sheet holds.
constexpr std::size_t kMostSetAsideBytes = 4 * kPartBytes;

enum class Codec { isal, zlib, dense_zlib, whole };

}  // namespace

// One piece as a raw deflate stream of its own, by zlib or ISA-L, begun with the window of text
// before it, as if it went on from the piece before: a piece of the repeated texts of a report
// finds its matches where one begun empty would not. A sync flush ends it on a byte boundary so
// that the next piece's blocks can follow it directly.
struct ParallelDeflate::Slot final : DeflatePiece {
    ParallelDeflate* owner = nullptr;
    std::size_t index = 0;       // among the owner's slots
    std::uint64_t sequence = 0;  // among the pieces of the stream
    Maker make;
    std::string input;
    std::string output;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    bool last = false;
    bool share = false;  // one of the pieces by libdeflate, or zlib level 5
    bool busy = false;
    // The text before the piece (at most a window), and the stream's last window of text as
    // far as the piece has been given, which the next piece begins with once ready.
    std::string window_before;
    std::string history;
    // The piece's first parts while the window before it is not there yet, and their sizes.
    std::string set_aside;
    std::vector<std::size_t> set_aside_parts;
    // The part being compressed.
    std::string_view part;
    bool history_ready = false;
    bool history_taken = false;
    bool begun = false;
    bool trying = false;
    Codec codec = Codec::isal;
    isal_zstream isal{};
    std::vector<std::uint8_t> isal_room = std::vector<std::uint8_t>(kIsalRoom);
    z_stream zlib{};
    bool zlib_open = false;
    Compressor whole{nullptr, libdeflate_free_compressor};

    // The room a slot needs is taken at once, on one thread, and kept: buffers grown on the
    // compressing threads by turns leave more memory behind in the allocator than they hold.
    Slot() {
        input.reserve(kInputRoomBytes);
        output.reserve(kInputRoomBytes / 4 + 4096);
    }
    // A compressor still held goes with the slot.
    ~Slot() { close_zlib(); }
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

    std::string& text() override { return input; }
    // The piece's first part waits for the window of text before it, which is there once the
    // piece before is made. Until then the part is set aside and the maker goes on, since the
    // next piece waits for this one's end; the parts are the same either way, and so is the
    // stream.
    void compress_if_full() override {
        if (input.size() < kPartBytes) {
            return;
        }
        if (!begun && set_aside.size() + input.size() <= kMostSetAsideBytes &&
            !owner->history_ready_for(*this)) {
            account(input);
            set_aside += input;
            set_aside_parts.push_back(input.size());
            input.clear();
            return;
        }
        compress(false);
    }

    // Makes and compresses the piece; throws what the maker threw or Error.
    void run() {
        output.clear();
        crc = 0;
        size = 0;
        begun = false;
        set_aside.clear();
        set_aside_parts.clear();
        if (make) {
            input.clear();
            make(*this);
            make = nullptr;
        }
        compress(true);
        close();
    }

    void close() {
        if (whole) {
            owner->give_back(std::move(whole));
        }
        close_zlib();
    }

    void close_zlib() {
        if (zlib_open) {
            deflateEnd(&zlib);
            zlib_open = false;
        }
    }

    void open(Codec chosen) {
        close();
        codec = chosen;
        auto* window = reinterpret_cast<std::uint8_t*>(window_before.data());
        const auto window_size = static_cast<std::uint32_t>(window_before.size());
        if (codec == Codec::whole) {
            whole = owner->take_compressor();
            return;
        }
        if (codec == Codec::isal) {
            isal_deflate_init(&isal);
            isal.level = kIsalLevel;
            isal.level_buf = isal_room.data();
            isal.level_buf_size = static_cast<std::uint32_t>(isal_room.size());
            if (window_size > 0 && isal_deflate_set_dict(&isal, window, window_size) != COMP_OK) {
                throw Error("cannot compress the sheet data");
            }
            return;
        }
        const int level = codec == Codec::dense_zlib ? kDenseZlibLevel : kZlibLevel;
        if (deflateInit2(&zlib, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            throw std::bad_alloc();
        }
        zlib_open = true;
        // Begun with the window, zlib level 5 takes half as long again on plain rows, for a
        // stream a few thousandths smaller.
        const bool primed = codec == Codec::dense_zlib && window_size > 0;
        if (primed && deflateSetDictionary(&zlib, window, window_size) != Z_OK) {
            throw Error("cannot compress the sheet data");
        }
    }

    // Adds the text to the piece's CRC-32 and size and keeps the last window of the stream's
    // text through it: a part set aside is a window or more, whatever came before it.
    void account(std::string_view text) {
        crc = crc32_gzip_refl(crc, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        size += text.size();
        if (text.size() >= kWindowBytes) {
            history.assign(text.substr(text.size() - kWindowBytes));
            return;
        }
        history += text;
        if (history.size() > kWindowBytes) {
            history.erase(0, history.size() - kWindowBytes);
        }
    }

    // Compresses what input holds, after the parts set aside if any; at the end of
    // the piece, flushes it to a byte boundary or, for the stream's last piece, finishes the
    // stream.
    void compress(bool end_of_piece) {
        const bool first = !begun;
        if (first) {
            owner->take_history(*this);
            begun = true;
            if (set_aside.empty()) {
                history = window_before;
            }
        }
        account(input);
        if (end_of_piece) {
            owner->publish_history(*this);
        }
        bool first_part = first;
        std::size_t at = 0;
        for (const std::size_t length : set_aside_parts) {
            squeeze(std::string_view(set_aside).substr(at, length), false, first_part);
            first_part = false;
            at += length;
        }
        set_aside_parts.clear();
        set_aside.clear();
        if (set_aside.capacity() > kMostSetAsideBytes / 2) {
            std::string().swap(set_aside);
        }
        squeeze(input, end_of_piece, first_part);
        input.clear();
    }

    // Compresses the text as the next part of the piece. The first part chooses the codec:
    // ISA-L level 1 tries it, and a part it shrinks very far is compressed again by zlib level
    // 6, a piece of the share by libdeflate (or zlib level 5).
    void squeeze(std::string_view text, bool end_of_piece, bool first) {
        part = text;
        if (first) {
            open(Codec::isal);
        }
        const std::size_t used = output.size();
        trying = first;
        std::size_t made = deflate_part(end_of_piece, used);
        trying = false;
        if (first) {
            Codec better = codec;
            if ((made - used) * kDenseRatio < part.size()) {
                better = Codec::dense_zlib;
            } else if (share) {
                better = end_of_piece ? Codec::whole : Codec::zlib;
            }
            if (better != codec) {
                open(better);
                made = deflate_part(end_of_piece, used);
            }
        }
        output.erase(made);
    }

    // Compresses the part into the output after its first `used` bytes; gives the end of what
    // it wrote.
    std::size_t deflate_part(bool end_of_piece, std::size_t used) {
        // Sheet XML shrinks to a tenth or so; the room grows when a piece does not.
        output.resize(std::max<std::size_t>(output.capacity(), used + part.size() / 4 + 4096));
        switch (codec) {
            case Codec::isal:
                return compress_by_isal(end_of_piece, used);
            case Codec::whole:
                return compress_whole(used);
            case Codec::zlib:
            case Codec::dense_zlib:
                break;
        }
        return compress_by_zlib(end_of_piece, used);
    }

    // The whole piece by libdeflate, its stream kept open unless it ends the sheet's.
    std::size_t compress_whole(std::size_t used) {
        std::size_t made = libdeflate_deflate_compress(whole.get(), part.data(), part.size(),
                                                       output.data() + used, output.size() - used);
        if (made == 0) {
            // The room for sheet XML shrunk to a tenth was not enough: text that hardly shrinks.
            const std::size_t bound = libdeflate_deflate_compress_bound(whole.get(), part.size());
            output.resize(used + bound);
            made = libdeflate_deflate_compress(whole.get(), part.data(), part.size(),
                                               output.data() + used, bound);
        }
        if (made == 0) {
            throw Error("cannot compress the sheet data");
        }
        output.resize(used + made);
        if (!last) {
            keep_stream_open(output, used);
        }
        return output.size();
    }

    // Both give the end of the output written, which starts at used.
    std::size_t compress_by_zlib(bool end_of_piece, std::size_t used) {
        const int flush = !end_of_piece ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        zlib.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.data()));
        zlib.avail_in = static_cast<uInt>(part.size());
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
        isal.next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(part.data()));
        isal.avail_in = static_cast<std::uint32_t>(part.size());
        // A trial flushes what it was given, so that its output shows how far the part shrank.
        isal.flush = end_of_piece || trying ? SYNC_FLUSH : NO_FLUSH;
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

// Each thread adds a piece in flight to the memory held; beyond twelve, more threads gain
// little on sheet XML.
unsigned ParallelDeflate::default_threads() {
    return std::min(usable_cores(), 12U);
}

ParallelDeflate::ParallelDeflate(unsigned threads, Sink sink, std::size_t spare_pieces)
    : sink_(std::move(sink)) {
    const unsigned workers = threads <= 1 ? 0 : threads;
    const std::size_t slots = workers == 0 ? 1 : workers + spare_pieces;
    idle_compressors_.reserve(slots);
    for (std::size_t s = 0; s < slots; ++s) {
        slots_.push_back(std::make_unique<Slot>());
        slots_.back()->owner = this;
        slots_.back()->index = s;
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
    work_done_.notify_all();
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
    slot.sequence = submitted_;
    slot.share = submitted_ % kShareEvery == kShareEvery - 1;
    ++submitted_;
    if (threads_.empty()) {
        slot.run();
    } else {
        {
            std::lock_guard lock(mutex_);
            slot.busy = true;
            slot.history_ready = false;
            slot.history_taken = false;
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
        // A slot is taken again only once the next piece has its window of text.
        work_done_.wait(lock, [&] {
            return (!slot.busy && (slot.history_taken || slot.last || slots_.size() == 1)) ||
                   failure_;
        });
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

void ParallelDeflate::take_history(Slot& slot) {
    if (slot.sequence == 0) {
        slot.window_before.clear();
        return;
    }
    if (slots_.size() == 1) {
        // One slot, which holds the window of the piece before.
        slot.window_before = slot.history;
        return;
    }
    Slot& before = *slots_[(slot.index + slots_.size() - 1) % slots_.size()];
    std::unique_lock lock(mutex_);
    // Pieces are taken up in order, so the one before is being made or done.
    work_done_.wait(lock, [&] { return before.history_ready || failure_ || closing_; });
    if (failure_) {
        std::rethrow_exception(failure_);
    }
    if (closing_) {
        throw Error("cannot compress the sheet data");
    }
    slot.window_before = before.history;
    before.history_taken = true;
    lock.unlock();
    work_done_.notify_all();
}

bool ParallelDeflate::history_ready_for(const Slot& slot) {
    if (slot.sequence == 0 || slots_.size() == 1) {
        return true;
    }
    const Slot& before = *slots_[(slot.index + slots_.size() - 1) % slots_.size()];
    std::lock_guard lock(mutex_);
    return before.history_ready || failure_ || closing_;
}

void ParallelDeflate::publish_history(Slot& slot) {
    if (slots_.size() == 1) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        slot.history_ready = true;
    }
    work_done_.notify_all();
}

ParallelDeflate::Compressor ParallelDeflate::take_compressor() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_compressors_.empty()) {
            Compressor compressor = std::move(idle_compressors_.back());
            idle_compressors_.pop_back();
            return compressor;
        }
    }
    Compressor compressor(libdeflate_alloc_compressor(kShareLevel), libdeflate_free_compressor);
    if (!compressor) {
        throw std::bad_alloc();
    }
    return compressor;
}

void ParallelDeflate::give_back(Compressor compressor) {
    std::lock_guard lock(mutex_);
    idle_compressors_.push_back(std::move(compressor));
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
