#include "parallel_sheet_tokenizer.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "workbook/error.h"

namespace yov {

namespace {

// Where pieces are cut: before a row element whose first attribute is r, as every writer of
// row numbers puts it. Rows without r are never cut before, so that a part without row numbers
// stays with one tokenizer.
constexpr std::string_view kCut = "<row r=";
// A piece is fed in steps of this size, so that a stop ends a thread's work quickly.
constexpr std::size_t kStep = 256 * 1024;
// The bytes a caller feeds at a time, as the inflate pipe gives them: a piece's buffer holds a
// piece and this much more (twice a piece, when pieces are smaller), so that it never grows.
constexpr std::size_t kFeedBytes = 256 * 1024;
// Bytes after a cut that hold no other are rows that cannot be cut (row elements without r, say,
// after rows with it): the part is then read whole rather than held.
constexpr std::size_t kLongestPiece = 32 << 20;
constexpr std::chrono::milliseconds kPollInterval{20};

}  // namespace

ParallelSheetTokenizer::ParallelSheetTokenizer(const WorkbookContext& context,
                                               const ReaderLimits& limits, const Progress& progress,
                                               std::size_t piece_bytes, unsigned threads)
    : context_(context),
      limits_(limits),
      progress_(progress),
      piece_bytes_(std::max<std::size_t>(piece_bytes, 1)),
      threads_(threads),
      head_content_(context, limits),
      head_(head_content_, limits.xml_depth) {}

ParallelSheetTokenizer::~ParallelSheetTokenizer() {
    stop_workers();
}

bool ParallelSheetTokenizer::feed(std::string_view data) {
    if (ended_)
        return false;
    current_.append(data);
    if (!cutting_ && !feed_head())
        return false;
    if (cutting_)
        cut_pieces();
    return !ended_;
}

// Feeds the calling thread's tokenizer up to the first cut where pieces can begin, holding
// back a possible start of a cut.
bool ParallelSheetTokenizer::feed_head() {
    for (;;) {
        const std::size_t cut = threads_ > 1 ? current_.find(kCut, searched_) : std::string::npos;
        const std::size_t take = cut != std::string::npos
                                     ? cut
                                     : current_.size() - std::min(current_.size(), kCut.size() - 1);
        if (!head_.feed(std::string_view(current_).substr(0, take))) {
            end_with(PiecesOutcome::gave_up);
            return false;
        }
        bytes_done_ += take;
        current_.erase(0, take);
        searched_ = 0;
        if (cut == std::string::npos)
            return true;
        searched_ = 1;
        if (head_.at_markup() && head_.default_is_spreadsheet() && head_content_.between_rows()) {
            start_pieces();
            return true;
        }
    }
}

void ParallelSheetTokenizer::start_pieces() {
    cutting_ = true;
    base_depth_ = head_.depth();
    cells_.emplace(std::move(head_content_).take_cells());
    workers_.reserve(threads_);
    for (unsigned t = 0; t < threads_; ++t)
        workers_.emplace_back([this] { work(); });
}

void ParallelSheetTokenizer::cut_pieces() {
    while (!ended_ && current_.size() > piece_bytes_) {
        const std::size_t cut = current_.find(kCut, std::max(searched_, piece_bytes_));
        if (cut == std::string::npos) {
            if (current_.size() > std::max(kLongestPiece, piece_bytes_)) {
                end_with(PiecesOutcome::whole);
                return;
            }
            searched_ = current_.size() - (kCut.size() - 1);
            return;
        }
        std::string rest;
        if (spare_.empty()) {
            rest.reserve(piece_bytes_ + std::min(piece_bytes_, kFeedBytes));
        } else {
            rest = std::move(spare_.back());
            spare_.pop_back();
        }
        rest.assign(std::string_view(current_).substr(cut));
        current_.resize(cut);
        submit(std::move(current_), false);
        current_ = std::move(rest);
        searched_ = 0;
    }
}

void ParallelSheetTokenizer::submit(std::string data, bool last) {
    ++pieces_cut_;
    auto piece = std::make_unique<Piece>();
    piece->bytes = data.size();
    piece->data = std::move(data);
    piece->last = last;
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(piece.get());
    }
    in_flight_.push_back(std::move(piece));
    changed_.notify_all();
    while (!ended_ && join_front(false)) {
    }
    while (!ended_ && in_flight_.size() > 2 * std::size_t{threads_})
        join_front(true);
}

// Joins the oldest piece in flight to the cells when it is done (waiting for it when wait is
// set); false when it is not done yet.
bool ParallelSheetTokenizer::join_front(bool wait) {
    if (in_flight_.empty())
        return false;
    Piece& front = *in_flight_.front();
    {
        std::unique_lock lock(mutex_);
        while (!front.done) {
            if (!wait)
                return false;
            changed_.wait_for(lock, kPollInterval);
            check_stop(progress_);
        }
    }
    const std::unique_ptr<Piece> piece = std::move(in_flight_.front());
    in_flight_.pop_front();
    piece->data.clear();
    spare_.push_back(std::move(piece->data));
    if (piece->failure)
        std::rethrow_exception(piece->failure);
    if (piece->outcome != PiecesOutcome::cells) {
        end_with(piece->outcome);
        return true;
    }
    try {
        cells_->append(std::move(*piece->cells));
    } catch (const Error&) {
        // One tokenizer would have given up at the limit too.
        end_with(PiecesOutcome::gave_up);
        return true;
    }
    bytes_done_ += piece->bytes;
    return true;
}

PiecesOutcome ParallelSheetTokenizer::finish() {
    if (ended_)
        return *ended_;
    if (!cutting_) {
        if (!head_.feed(current_) || !head_.finish()) {
            end_with(PiecesOutcome::gave_up);
            return *ended_;
        }
        bytes_done_ += current_.size();
        current_.clear();
        cells_.emplace(std::move(head_content_).take_cells());
        ended_ = PiecesOutcome::cells;
        return *ended_;
    }
    submit(std::move(current_), true);
    while (!ended_ && !in_flight_.empty())
        join_front(true);
    if (!ended_)
        end_with(PiecesOutcome::cells);
    return *ended_;
}

SheetCells ParallelSheetTokenizer::take_cells() && {
    return std::move(*cells_);
}

void ParallelSheetTokenizer::end_with(PiecesOutcome outcome) {
    ended_ = outcome;
    stop_workers();
    queue_.clear();
    in_flight_.clear();
}

void ParallelSheetTokenizer::stop_workers() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
    workers_.clear();
}

void ParallelSheetTokenizer::work() {
    for (;;) {
        Piece* piece = nullptr;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                return;
            piece = queue_.front();
            queue_.pop_front();
        }
        try {
            tokenize(*piece);
        } catch (...) {
            piece->failure = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            piece->done = true;
        }
        changed_.notify_all();
    }
}

// A piece that begins where one tokenizer would stand in the same state as the head at its
// cut reads as that tokenizer would, but for rows placed by earlier ones; one that ends in
// that state again lets the next piece begin so too.
void ParallelSheetTokenizer::tokenize(Piece& piece) const {
    SheetContent content = SheetContent::within_sheet_data(context_, limits_);
    SheetTokenizer tokenizer(head_, content);
    const std::string_view data(piece.data);
    bool going = true;
    for (std::size_t at = 0; going && at < data.size(); at += kStep) {
        if (stopping_)
            return;
        going = tokenizer.feed(data.substr(at, kStep));
    }
    bool between = true;
    if (going && piece.last) {
        going = tokenizer.finish();
    } else if (going) {
        between = tokenizer.at_markup() && tokenizer.depth() == base_depth_ &&
                  tokenizer.lowest_depth() == base_depth_ && content.between_rows();
        going = !tokenizer.gave_up();
    }
    if (content.placed_by_unknown_rows()) {
        piece.outcome = PiecesOutcome::whole;
    } else if (!going) {
        piece.outcome = PiecesOutcome::gave_up;
    } else if (!between) {
        piece.outcome = PiecesOutcome::whole;
    } else {
        piece.outcome = PiecesOutcome::cells;
        piece.cells.emplace(std::move(content).take_cells());
    }
}

}  // namespace yov
