#pragma once

#include <cstdint>
#include <vector>

namespace yov {

// What the warehouse carries after an analysis: boxes of the inventory taken to the pallet on
// which their set is gathered, and boxes fetched from the stock pile for a set the stock
// completes. Each line names its entry by its index among the analysis's part entries and the
// pallet it goes to by its pallet id among those entries' pallets.
struct WorkLists {
    static constexpr std::uint32_t kNoTarget = 0xffffffffu;

    struct Line {
        std::uint32_t entry;   // the carried inventory entry, or the NEEDED_FROM_STOCK entry
        std::uint32_t target;  // the pallet id of the pallet it goes to; kNoTarget for none
    };

    // Boxes carried between pallets, article by article in production order; within an article
    // box by box, and the boxes of one box by their pallet's place in set matching's pallet walk,
    // then in sheet order.
    std::vector<Line> moves;
    // Boxes fetched from the stock pile, article by article in production order, within an
    // article box by box.
    std::vector<Line> from_stock;

    bool empty() const { return moves.empty() && from_stock.empty(); }
};

}  // namespace yov
