#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sheet_content.h"
#include "sheet_tokenizer.h"
#include "workbook/progress.h"
#include "workbook/thread_sync.h"

namespace yov {

// How a worksheet part read by ParallelSheetTokenizer ended: with its cells, with the
// tokenizer giving up on it (as one tokenizer reading it whole would have), or unsure whether
// its pieces were read as one tokenizer reads them (the part is then to be tokenized whole).
enum class PiecesOutcome { cells, gave_up, whole };

// The sheet tokenizer on several threads: the part, as it comes, is cut before row elements
// into pieces of about piece_bytes that threads tokenize side by side, each into cells of its
// own, joined in the part's order. What precedes the first cut is read on the calling thread
// until a cut is found where the state a piece starts from is known (inside sheetData, between
// two rows, the default namespace a SpreadsheetML one), and each piece must end in that same
// state; rows placed by rows of an earlier piece (no r) make the outcome whole. At most a few
// pieces per thread are held at once. A single thread tokenizes the part itself, uncut.
class ParallelSheetTokenizer {
  public:
    ParallelSheetTokenizer(const WorkbookContext& context, const ReaderLimits& limits,
                           const Progress& progress, std::size_t piece_bytes, unsigned threads);
    ~ParallelSheetTokenizer();
    ParallelSheetTokenizer(const ParallelSheetTokenizer&) = delete;
    ParallelSheetTokenizer& operator=(const ParallelSheetTokenizer&) = delete;

    // The next bytes of the part; false once the outcome is known to be no cells. Throws
    // NotAWorksheet at such a root, Stopped when a stop is requested while it waits.
    bool feed(std::string_view data);
    // The end of the part. Throws Stopped when a stop is requested while it waits.
    PiecesOutcome finish();
    // The bytes of the part tokenized so far, counted in the part's order.
    std::uint64_t bytes_done() const { return bytes_done_; }
    // The pieces handed to the threads so far; 0 while the part is read uncut.
    std::size_t pieces_cut() const { return pieces_cut_; }
    // Requires finish() to have given cells.
    SheetCells take_cells() &&;

  private:
    struct Piece {
        std::string data;
        bool last = false;
        bool done = false;  // under mutex_
        std::size_t bytes = 0;
        PiecesOutcome outcome = PiecesOutcome::gave_up;
        std::optional<SheetCells> cells;
        std::exception_ptr failure;
    };

    bool feed_head();
    void cut_pieces();
    void start_pieces();
    void submit(std::string data, bool last);
    bool join_front(bool wait);
    void end_with(PiecesOutcome outcome);
    void stop_workers();
    void work();
    void tokenize(Piece& piece) const;

    const WorkbookContext& context_;
    const ReaderLimits& limits_;
    const Progress& progress_;
    const std::size_t piece_bytes_;
    const unsigned threads_;

    SheetContent head_content_;
    SheetTokenizer head_;  // also the state every piece starts from, once pieces are cut
    std::size_t base_depth_ = 0;
    bool cutting_ = false;
    std::optional<PiecesOutcome> ended_;
    std::string current_;  // bytes not yet tokenized or handed out as a piece
    // The buffers of pieces joined, for the pieces to come: large buffers freed and allocated
    // anew while the part is read would make the allocator keep the sheet's cells once freed.
    std::vector<std::string> spare_;
    std::size_t searched_ = 0;  // current_ holds no cut before this
    std::uint64_t bytes_done_ = 0;
    std::size_t pieces_cut_ = 0;
    std::optional<SheetCells> cells_;

    std::deque<std::unique_ptr<Piece>> in_flight_;  // in the part's order; on the calling thread
    Mutex mutex_;
    ConditionVariable changed_;
    std::deque<Piece*> queue_;
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> workers_;
};

}  // namespace yov
