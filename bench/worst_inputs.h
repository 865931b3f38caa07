#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "sheet_writer.h"

namespace yov::bench {

enum class worst_mode {
    one_article,  // one article of 1000 boxes spread over `pallets` pallets, 1000 rows at most each
    many_pallets,   // sets of 2 to 8 boxes, every box on one of `pallets` pallets
    long_texts,     // every cell a distinct text of `text_length` characters
    long_notes,     // articles of total 1000 of which only box 1 is there, 100 copies each
    many_articles,  // every row its own article
};

std::optional<worst_mode> worst_mode_named(std::string_view name);

struct WorstOptions {
    worst_mode mode = worst_mode::one_article;
    std::uint32_t rows = 1000000;
    std::uint32_t pallets = 10000;
    std::uint32_t text_length = 30000;
    std::uint64_t seed = 1;
};

// Writes an inventory of options.rows rows shaped to be the hardest input for one stage of the
// analysis. Deterministic in the seed. Throws std::runtime_error on a writer error.
void write_worst(const WorstOptions& options, SheetWriter& inventory);

}  // namespace yov::bench
