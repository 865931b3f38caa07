/*
 * Holds a worksheet's cells as 16-byte records in blocks and turns them into a table in one go.
 * The add functions encode a value into a record's payload and push it, noting whether positions
 * still ascend; append joins the cells of a later piece of the sheet. build then sorts if needed,
 * drops cells hidden by merged ranges, measures the extent in a first pass and fills headers and
 * slots in a second. Counts and text bytes are tested against the limits as cells arrive, before
 * the table's memory is reserved.
 */
#include "sheet_cells.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>

#include "header_names.h"
#include "workbook/error.h"
#include "workbook/text_form.h"

namespace yov {

namespace {

// 65536 records of 16 bytes make a block of 1 MiB.
constexpr std::size_t kBlockCells = 1 << 16;

// Orders cells by row, then by column: row 2, column 3 gives 2 * 65536 + 3 = 131075. The column
// must stay below 65536, or it would run into the row's bits.
std::uint64_t position_key(std::uint32_t row, std::uint32_t column) {
    return std::uint64_t{row} << 16 | column;
}

}  // namespace

SheetCells::SheetCells(const SharedStrings& strings, const ReaderLimits& limits,
                       std::uint64_t text_budget)
    : strings_(strings), limits_(limits), text_budget_(text_budget) {}

void SheetCells::push(Raw raw) {
    if (count_ >= limits_.table_cells) {
        throw Error("The worksheet has too many cells (more than " +
                    std::to_string(limits_.table_cells) + " with a value)");
    }
    const std::uint64_t key = position_key(raw.row, raw.column);
    // An equal key also clears the flag, since sort_by_position is what removes duplicates. The
    // test of count_ is needed because the first cell may have key 0, which is also the initial
    // last_position_.
    if (count_ > 0 && key <= last_position_)
        ordered_ = false;
    last_position_ = key;
    // Only the last block is looked at, so blocks left partly filled by append stay as they are.
    if (blocks_.empty() || blocks_.back().size() == kBlockCells) {
        blocks_.emplace_back().reserve(kBlockCells);
    }
    blocks_.back().push_back(raw);
    ++count_;
}

void SheetCells::count_text(std::uint64_t bytes) {
    text_bytes_ += bytes;
    if (text_bytes_ > text_budget_) {
        throw Error("The worksheet holds too much text (more than " +
                    std::to_string(limits_.text_bytes) + " bytes)");
    }
}

void SheetCells::add_number(std::uint32_t row, std::uint32_t column, double value) {
    push({std::bit_cast<std::uint64_t>(value), row, static_cast<std::uint16_t>(column),
          Kind::number});
}

void SheetCells::add_datetime(std::uint32_t row, std::uint32_t column, double serial) {
    push({std::bit_cast<std::uint64_t>(serial), row, static_cast<std::uint16_t>(column),
          Kind::datetime});
}

void SheetCells::add_boolean(std::uint32_t row, std::uint32_t column, bool value) {
    push({value ? 1U : 0U, row, static_cast<std::uint16_t>(column), Kind::boolean});
}

void SheetCells::add_shared_string(std::uint32_t row, std::uint32_t column, std::uint32_t index) {
    // Charged for each cell that uses the string, although the text is stored once: 1000 cells
    // with one 20-byte string use up 20000 bytes of the budget. The call to at() does no range
    // check, so the index must have been tested before.
    count_text(strings_.at(index).size());
    push({index, row, static_cast<std::uint16_t>(column), Kind::shared_string});
}

// A text of up to 8 bytes lives in the payload itself; a longer one goes to texts_ behind its
// length, with the payload as offset. With texts_ empty, a 9-byte text gets offset 0 and leaves
// texts_ at 13 bytes. Both forms are charged the 4 bytes of a length.
void SheetCells::add_text(std::uint32_t row, std::uint32_t column, std::string_view text) {
    count_text(text.size() + sizeof(std::uint32_t));
    if (text.size() <= sizeof(Raw::payload)) {
        Raw raw{0, row, static_cast<std::uint16_t>(column), Kind::short_text,
                static_cast<std::uint8_t>(text.size())};
        std::memcpy(&raw.payload, text.data(), text.size());
        push(raw);
        return;
    }
    const std::uint64_t offset = texts_.size();
    const auto length = static_cast<std::uint32_t>(text.size());
    texts_.append(reinterpret_cast<const char*>(&length), sizeof length);
    texts_.append(text);
    push({offset, row, static_cast<std::uint16_t>(column), Kind::text});
}

void SheetCells::add_merged_range(CellPosition first, CellPosition last) {
    if (merged_.size() >= limits_.merged_ranges) {
        throw Error("The worksheet has too many merged ranges (more than " +
                    std::to_string(limits_.merged_ranges) + ")");
    }
    // The corners are put in order, so a range given from its bottom-right to its top-left cell
    // works too, and drop_merged_cells can rely on first being the smaller in both directions.
    merged_.push_back({{std::min(first.row, last.row), std::min(first.column, last.column)},
                       {std::max(first.row, last.row), std::max(first.column, last.column)}});
}

void SheetCells::append(SheetCells&& later) {
    // Each side has met the limits just for itself, so the sums are tested here, and all three
    // tests come before the first change to either side.
    if (count_ + later.count_ > limits_.table_cells) {
        throw Error("The worksheet has too many cells (more than " +
                    std::to_string(limits_.table_cells) + " with a value)");
    }
    if (text_bytes_ + later.text_bytes_ > text_budget_) {
        throw Error("The worksheet holds too much text (more than " +
                    std::to_string(limits_.text_bytes) + " bytes)");
    }
    if (merged_.size() + later.merged_.size() > limits_.merged_ranges) {
        throw Error("The worksheet has too many merged ranges (more than " +
                    std::to_string(limits_.merged_ranges) + ")");
    }
    // Without cells there is no first record to compare, and last_position_ must keep its value;
    // the merged ranges still count.
    if (later.count_ == 0) {
        merged_.insert(merged_.end(), later.merged_.begin(), later.merged_.end());
        return;
    }
    // Offsets in later start at 0 in its own texts_, so they move up by what is already held: with
    // 100 bytes here, offset 13 becomes 113. The size must be taken before the texts are joined.
    // Other kinds hold no offset into texts_, and shifting them would corrupt their values.
    const std::uint64_t base = texts_.size();
    if (base != 0 && !later.texts_.empty()) {
        for (auto& block : later.blocks_) {
            for (Raw& raw : block) {
                if (raw.kind == Kind::text)
                    raw.payload += base;
            }
        }
    }
    texts_.append(later.texts_);
    // Read before the blocks are moved out of later. The joined cells are in order only if later's
    // are and its first cell lies beyond the last one here.
    const Raw& first = later.blocks_.front().front();
    if (!later.ordered_ || (count_ > 0 && position_key(first.row, first.column) <= last_position_))
        ordered_ = false;
    last_position_ = later.last_position_;
    for (auto& block : later.blocks_)
        blocks_.push_back(std::move(block));
    count_ += later.count_;
    text_bytes_ += later.text_bytes_;
    merged_.insert(merged_.end(), later.merged_.begin(), later.merged_.end());
}

std::uint32_t SheetCells::text_length(const Raw& raw) const {
    std::uint32_t length = 0;
    // The length can sit at any byte offset, so it is copied out rather than read through a
    // pointer that would need alignment.
    std::memcpy(&length, texts_.data() + raw.payload, sizeof length);
    return length;
}

CellView SheetCells::view_of(const Raw& raw) const {
    switch (raw.kind) {
        case Kind::number:
            return CellView::number(std::bit_cast<double>(raw.payload));
        case Kind::datetime:
            return CellView::datetime(std::bit_cast<double>(raw.payload));
        case Kind::boolean:
            return CellView::boolean(raw.payload != 0);
        case Kind::shared_string:
            return CellView::text(strings_.at(raw.payload));
        case Kind::short_text:
            // This view points into the record itself, so it lasts no longer than raw; a temporary
            // copy must not be passed in.
            return CellView::text({reinterpret_cast<const char*>(&raw.payload), raw.short_length});
        case Kind::text:
            return CellView::text(std::string_view(texts_).substr(
                raw.payload + sizeof(std::uint32_t), text_length(raw)));
    }
    return {};
}

// The texts of the table's own arena are the texts read here, each still behind its length.
TableCells::Slot SheetCells::slot_of(const Raw& raw) const {
    using Slot = TableCells::Slot;
    switch (raw.kind) {
        case Kind::number:
            return Slot::number(std::bit_cast<double>(raw.payload));
        case Kind::datetime:
            return Slot::datetime(std::bit_cast<double>(raw.payload));
        case Kind::boolean:
            return Slot::boolean(raw.payload != 0);
        case Kind::shared_string:
            // The slot refers to the text by its place in the pool, which is the buffer that build
            // hands to the table.
            return Slot::text(strings_.offset(raw.payload), strings_.at(raw.payload).size(),
                              TableCells::Arena::shared);
        case Kind::text:
            return Slot::text(raw.payload + sizeof(std::uint32_t), text_length(raw),
                              TableCells::Arena::own);
        case Kind::short_text:
            return Slot::in_slot_text(view_of(raw).as_text());
    }
    return {};
}

// Rows or cells out of order are rare; they are brought into order here, and of several cells
// at one position the one read last is kept.
void SheetCells::sort_by_position() {
    Block all;
    all.reserve(count_);
    for (auto& block : blocks_) {
        all.insert(all.end(), block.begin(), block.end());
        // Swapping with an empty block frees the memory at once, where clear() would keep the
        // capacity; old blocks shrink away as the copy fills.
        Block().swap(block);
    }
    // Stability matters: cells at one position stay in reading order, which the pass below relies
    // on to find the one read last.
    std::stable_sort(all.begin(), all.end(), [](const Raw& a, const Raw& b) {
        return position_key(a.row, a.column) < position_key(b.row, b.column);
    });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Of a run at one position, each record but the last has an equal neighbour after it and
        // is skipped. Values 1, 2, 3 read for the same cell leave 3.
        const bool superseded = i + 1 < all.size() && all[i + 1].row == all[i].row &&
                                all[i + 1].column == all[i].column;
        if (!superseded)
            all[kept++] = all[i];
    }
    all.resize(kept);
    blocks_.clear();
    blocks_.push_back(std::move(all));
}

// Requires the cells in position order. A sweep down the rows keeps the ranges begun so far by
// their first column; ranges that have ended are dropped as they are met. Merged ranges do not
// overlap, so only the nearest range beginning at or left of a cell's column can hold it.
void SheetCells::drop_merged_cells() {
    // Sorted by first row so that the sweep can take up ranges with a single index; merged_ must
    // not change after this, as begun points into it.
    std::sort(merged_.begin(), merged_.end(),
              [](const auto& a, const auto& b) { return a.first.row < b.first.row; });
    // A multimap, since several ranges may begin in the same column at different rows.
    std::multimap<std::uint32_t, const std::pair<CellPosition, CellPosition>*> begun;
    std::size_t next = 0;
    const auto hidden = [&](const Raw& raw) {
        // next never goes back, so the cells must be passed in ascending rows.
        for (; next < merged_.size() && merged_[next].first.row <= raw.row; ++next) {
            begun.emplace(merged_[next].first.column, &merged_[next]);
        }
        // upper_bound finds the first range starting right of the cell, and the loop steps left
        // from there. An ended range is erased and the next one to the left is tried; the first
        // range still open decides.
        for (auto it = begun.upper_bound(raw.column); it != begun.begin();) {
            --it;
            const auto& [first, last] = *it->second;
            if (last.row < raw.row) {
                it = begun.erase(it);
                continue;
            }
            // For B2:C3, cell C2 is hidden, B2 stays as the top-left cell, and D2 stays because it
            // lies right of the last column.
            return raw.column <= last.column &&
                   (raw.row != first.row || raw.column != first.column);
        }
        return false;
    };
    for (auto& block : blocks_) {
        std::size_t kept = 0;
        for (const Raw& raw : block) {
            // Compacts in place: kept never passes the record being read, so nothing unread is
            // overwritten.
            if (!hidden(raw))
                block[kept++] = raw;
        }
        block.resize(kept);
    }
    // build takes the header row from the front of the first block, which therefore must not be
    // empty.
    std::erase_if(blocks_, [](const Block& block) { return block.empty(); });
}

Table SheetCells::build(const std::string& sheet_name, const Progress& progress) && {
    // Sorting has to come first, as the merged sweep depends on it. Both come before the extent is
    // measured, so hidden cells neither choose the header row nor widen the table.
    if (!ordered_)
        sort_by_position();
    if (!merged_.empty())
        drop_merged_cells();
    Table table;
    table.sheet_name = sheet_name;
    const auto empty = [&] { return Error("Worksheet '" + sheet_name + "' is empty"); };
    if (blocks_.empty() || blocks_.front().empty())
        throw empty();

    const std::uint32_t header_row = blocks_.front().front().row;
    // Starts at the largest value so that the first cell lowers it.
    std::uint32_t first_column = UINT32_MAX;
    std::uint32_t last_column = 0;
    std::uint64_t data_rows = 0;
    std::uint32_t previous_row = header_row;
    for (const auto& block : blocks_) {
        for (const Raw& raw : block) {
            first_column = std::min<std::uint32_t>(first_column, raw.column);
            last_column = std::max<std::uint32_t>(last_column, raw.column);
            // A row counts when its number differs from the one before: cells in rows 0, 0, 2, 5
            // give two data rows, and the gaps between them give none.
            if (raw.row != previous_row)
                ++data_rows;
            previous_row = raw.row;
        }
    }
    if (data_rows == 0)
        throw empty();
    // Cells reaching from column 1 to column 3 give a width of 3. The limit applies to the full
    // rectangle, because gaps take a slot as well, so a few cells far apart can exceed it.
    const std::uint64_t width = last_column - first_column + 1;
    if (data_rows * width > limits_.table_cells) {
        throw Error("The worksheet is too large: its table would hold " +
                    std::to_string(data_rows * width) + " cells (at most " +
                    std::to_string(limits_.table_cells) + ")");
    }

    std::vector<std::string> header_texts(width);
    std::vector<TableCells::Slot>& cells = table.cells.slots();
    cells.reserve(data_rows * width);
    table.row_numbers.reserve(data_rows);
    table.header_row_number = header_row + 1;
    table.first_column = first_column;
    std::size_t row_start = 0;
    bool in_header = true;
    // The first pass left this at the last row, and the second starts again from the header.
    previous_row = header_row;
    for (auto& block : blocks_) {
        check_stop(progress);
        for (const Raw& raw : block) {
            if (raw.row != previous_row) {
                in_header = false;
                previous_row = raw.row;
                row_start = cells.size();
                // Adds a full row of default slots; positions without a cell keep theirs. The
                // reserve above covers all rows, so this does not reallocate.
                cells.resize(row_start + width);
                table.row_numbers.push_back(raw.row + 1);
            }
            if (in_header) {
                header_texts[raw.column - first_column] = text_form(view_of(raw));
            } else {
                cells[row_start + raw.column - first_column] = slot_of(raw);
            }
        }
        // Gives the block back as soon as its cells are in the table, which keeps records and
        // slots from being held in full together.
        Block().swap(block);
    }
    table.headers = header_names(std::move(header_texts), first_column);
    // Moved only now, because view_of and slot_of read texts_ throughout the loop. The offsets in
    // the slots stay valid, as the buffer's content is unchanged.
    table.cells.own_texts() = std::move(texts_);
    table.cells.share_texts(strings_.pool());
    return table;
}

}  // namespace yov
