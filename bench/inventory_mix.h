#pragma once

#include <cstdint>

#include "row_writer.h"

namespace yov::bench {

struct MixOptions {
    std::uint32_t rows = 1000000;
    std::uint32_t stock_rows = 100000;
    std::uint64_t seed = 1;
};

// Writes an inventory of exactly options.rows rows with a warehouse's mix of articles: single
// parts, sets of 2 to 8 boxes complete on one pallet, split over pallets, with surplus copies
// or incomplete, and a few malformed labels; rows grouped by pallet. When stock is given, also
// a stock pile of options.stock_rows rows that completes about half of the incomplete sets and
// a part of some others, padded with articles the inventory does not hold. Deterministic in
// the seed. Throws std::runtime_error on a writer error.
void write_mix(const MixOptions& options, RowWriter& inventory, RowWriter* stock);

}  // namespace yov::bench
