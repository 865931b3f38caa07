#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "workbook/thread_sync.h"

struct libdeflate_compressor;

namespace yov {

// The text of one piece of the stream as its maker writes it on a compressing thread.
class DeflatePiece {
  public:
    // Where the maker appends the piece's bytes.
    virtual std::string& text() = 0;
    // Compresses what text() holds once it is about a megabyte and leaves it empty, so that a
    // long piece never holds much uncompressed text.
    virtual void compress_if_full() = 0;

  protected:
    ~DeflatePiece() = default;
};

// One raw deflate stream made of pieces compressed side by side: each piece by its own stream
// begun with the 32 KiB of text before it and ended on a byte boundary (the last one finishing
// the stream), joined in order, with the CRC-32 of the whole. A piece goes by ISA-L level 1 or
// zlib level 5 in turn, and by zlib level 6 when ISA-L shrinks its first megabyte very far. A
// fixed number of pieces is in flight, so memory stays bounded however long the stream is. Not
// for use from two threads.
class ParallelDeflate {
  public:
    // Gives the compressed bytes in stream order, on the thread that calls add and finish.
    using Sink = std::function<void(std::string_view compressed)>;
    // Writes the bytes of a piece; runs on a compressing thread, beside the makers of other
    // pieces.
    using Maker = std::function<void(DeflatePiece& piece)>;

    // A piece per thread and this many more in flight keep every thread busy while the sink
    // waits on a piece that takes longer than those after it; each holds a megabyte or two.
    static constexpr std::size_t kSparePieces = 8;

    // threads: compressing threads; 0 or 1 makes and compresses on the caller's thread.
    ParallelDeflate(unsigned threads, Sink sink, std::size_t spare_pieces = kSparePieces);
    ~ParallelDeflate();
    ParallelDeflate(const ParallelDeflate&) = delete;
    ParallelDeflate& operator=(const ParallelDeflate&) = delete;

    // Adds the bytes of data to the stream and leaves data empty (its room kept for reuse).
    // May wait for earlier pieces; throws what the sink, a maker or a compressing thread threw.
    void add(std::string& data);
    // Adds the piece that make writes; waits and throws as the other form does.
    void add(Maker make);
    // Ends the stream; throws as add does.
    void finish();
    // Begins the next stream once finish has ended this one, on the same threads and in the
    // same pieces' room; its pieces, CRC-32 and size count from zero.
    void restart();

    // The pieces given to the sink so far, in the order they were added.
    std::size_t pieces_written() const { return written_; }
    std::uint32_t crc() const { return crc_; }
    std::uint64_t size() const { return size_; }

    // The compressing threads a writer uses on this machine: up to 12, at most one per core the
    // process may run on.
    static unsigned default_threads();

    struct Slot;

  private:
    void submit(Maker make, std::string* data, bool last);
    void drain_oldest();
    // Gives the slot the window of text before its piece, once the piece before is made;
    // throws when the stream failed meanwhile.
    void take_history(Slot& slot);
    // Whether take_history would give the slot its window without waiting.
    bool history_ready_for(const Slot& slot);
    // Tells the next piece that the slot's window of text is complete.
    void publish_history(Slot& slot);
    void work();
    void stop_threads();

    // libdeflate's compressors, each used by one piece at a time and kept for the next: one
    // holds more than half a megabyte, which Windows' heap would map and clear anew each time.
    using Compressor = std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)>;
    Compressor take_compressor();
    void give_back(Compressor compressor);

    Sink sink_;
    std::vector<Compressor> idle_compressors_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::size_t next_ = 0;            // slot the next piece goes into
    std::size_t oldest_ = 0;          // slot whose output goes to the sink next
    std::size_t pending_ = 0;         // pieces submitted and not yet given to the sink
    std::size_t written_ = 0;         // pieces given to the sink
    std::size_t submitted_ = 0;       // pieces added
    std::vector<std::size_t> queue_;  // slots waiting for a thread
    Mutex mutex_;
    ConditionVariable work_ready_;
    ConditionVariable work_done_;
    bool closing_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
    std::uint32_t crc_ = 0;
    std::uint64_t size_ = 0;
    bool finished_ = false;
};

}  // namespace yov
