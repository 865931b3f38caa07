#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/work_lists.h"
#include "buckets.h"

namespace yov {

// A pallet of one article, in the order set matching's pallet walk met it.
struct PlanPallet {
    std::uint32_t shown;  // the pallet id its entries show, the id a line names as its target
    bool empty;           // the empty pallet, which loses every tie
};

// The sets across pallets of one article: sets × boxes rows, set matching's set s taking for
// box b the s-th of box b's rows in sheet order, which is entry first_entry + s · boxes + b.
struct SplitSets {
    std::size_t boxes;
    std::size_t sets;
    std::uint32_t first_entry;
    // By box, then by sheet order (box b's rows are b · sets .. (b + 1) · sets - 1): the place
    // in the walk of the row's pallet.
    std::span<const std::uint32_t> pallet_of_row;
};

// The rows of one article that the stock pile completes, box by box in sheet order; the
// entries of the rows follow one another from first_entry, and those of the missing boxes
// after them.
struct StockSets {
    std::span<const std::size_t> box_start;  // box k's rows are box_start[k] .. box_start[k + 1]
    std::span<const std::uint32_t> pallet_of_row;  // by row: the place in the walk of its pallet
    std::uint32_t first_entry;
    std::size_t missing;  // the number of boxes fetched from the stock pile
};

// Which boxes of an article to carry to which pallet, and where the boxes fetched from the stock
// pile go. Keeps its working space from article to article, so that small articles allocate
// nothing.
class WorkListPlanner {
  public:
    // Appends a line to moves for every row carried when the sets are gathered with the fewest
    // boxes carried: per box in order, the carried rows by their pallet's place in the walk,
    // then sheet order. walk holds every pallet a row names.
    void gather_split_sets(std::span<const PlanPallet> walk, const SplitSets& sets,
                           std::vector<WorkLists::Line>& moves);

    // Appends the boxes carried to the pallet that holds the most distinct boxes to moves, in
    // box order, and the boxes fetched from stock to from_stock, in box order. Without rows the
    // fetched boxes have no target. walk holds every pallet a row names.
    void gather_with_stock(std::span<const PlanPallet> walk, const StockSets& sets,
                           std::vector<WorkLists::Line>& moves,
                           std::vector<WorkLists::Line>& from_stock);

  private:
    // A pallet's gain for its next set: the boxes of which it holds more rows than sets taken.
    struct Gain {
        std::uint32_t boxes;
        std::uint32_t pallet;  // its place in the walk
    };

    void gather_one_set(std::span<const PlanPallet> walk, const SplitSets& sets,
                        std::vector<WorkLists::Line>& moves);
    void choose_targets(std::span<const PlanPallet> walk, const SplitSets& sets);
    void assign_rows(std::span<const PlanPallet> walk, const SplitSets& sets,
                     std::vector<WorkLists::Line>& moves);

    Buckets by_pallet_;                     // rows by pallet: box by box, then sheet order
    std::vector<std::uint32_t> counts_;     // per pallet its rows per box, most first
    std::vector<std::size_t> count_start_;  // pallet p's counts start at count_start_[p]
    std::vector<std::uint32_t> gain_;       // by pallet: its gain for its next set
    std::vector<std::uint32_t> taken_;      // by pallet: the sets it has taken
    std::vector<Gain> heap_;
    std::vector<std::uint32_t> target_;  // by set: the place in the walk of its pallet
    Buckets sets_of_pallet_;             // the sets each pallet took, in the order taken
    std::vector<std::uint32_t> by_box_;  // rows box by box, then by walk place, then sheet order
    std::vector<std::size_t> next_of_box_;
    std::vector<bool> filled_;             // by set: holds the box at hand by a staying row
    std::vector<std::size_t> last_box_;    // by pallet, while counting distinct boxes
    std::vector<std::uint32_t> distinct_;  // by pallet: the distinct boxes it holds
};

}  // namespace yov
