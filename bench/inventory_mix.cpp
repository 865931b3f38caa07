/*
 * Builds the whole inventory in memory, then writes it out, because rows of one article land on
 * many pallets and must be regrouped. build() invents articles one at a time until there are
 * enough rows, and notes in incomplete_ which boxes each incomplete set lacks. write_stock() later
 * draws on those notes, so it must run after build(). One generator serves all random choices, so
 * adding, removing or moving a draw changes everything drawn after it.
 */
#include "inventory_mix.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "inventory_columns.h"
#include "rng.h"

namespace yov::bench {
namespace {

// How a row's box cell is written.
enum class label : std::uint8_t { canonical, padded, malformed };

struct InventoryRow {
    std::uint32_t pallet;
    std::uint32_t article;
    std::uint16_t box;
    std::uint16_t total;  // for a malformed label: which of kMalformed
    label kind;
};

// Keeps what write_stock() needs to complete a set; a total is at most 8 here, so the mask fits
// its 16 bits.
struct IncompleteSet {
    std::uint32_t article;
    std::uint16_t total;
    std::uint16_t missing;  // bit i set: box i + 1 is missing
};

struct StockRow {
    std::uint32_t article;
    std::uint16_t box;
    std::uint16_t total;
};

// Labels that a hand-kept inventory holds now and then, none of which is a usable box; the
// empty text stands for a blank cell.
const std::array<const char*, 9> kMalformed = {"0/3", "4/3",    "1-3", "1/3/3", "",
                                               "x/3", "1/1001", "/2",  "1.0/3"};

// Holds the options by reference, so they must outlive the builder.
class MixBuilder {
  public:
    // Aims at about 40 rows a pallet: 1000000 rows give 25000 pallets. The minimum of 1 covers
    // fewer than 40 rows, since below() needs a range above zero.
    MixBuilder(const MixOptions& options)
        : options_(options), rng_(options.seed), pallets_(std::max(1u, options.rows / 40)) {}

    void build() {
        // Each article adds at least one row, so the loop ends. The last one may overshoot, and
        // the resize then cuts its surplus rows.
        while (rows_.size() < options_.rows)
            add_article(next_article_++);
        rows_.resize(options_.rows);
        // Shuffling first scatters the rows inside a pallet, which would otherwise keep a set's
        // boxes side by side in box order. The stable sort then groups by pallet and keeps that
        // shuffled order among equals.
        rng_.shuffle(rows_);
        std::stable_sort(
            rows_.begin(), rows_.end(),
            [](const InventoryRow& a, const InventoryRow& b) { return a.pallet < b.pallet; });
    }

    void write_inventory(RowWriter& sheet) {
        for (const InventoryRow& row : rows_) {
            write_pallet(sheet, 0, row.pallet);
            write_article(sheet, 1, row.article);
            switch (row.kind) {
                case label::canonical:
                    sheet.text(2, box_label(row.box, row.total));
                    break;
                case label::padded: {
                    std::string padded = " ";
                    padded += box_label(row.box, row.total);
                    padded += ' ';
                    sheet.text(2, padded);
                    break;
                }
                case label::malformed:
                    // The blank entry writes no cell at all, rather than an empty text.
                    if (*kMalformed[row.total] != '\0')
                        sheet.text(2, kMalformed[row.total]);
                    break;
            }
            // Quantity and unit derive from the article number, so all rows of an article agree:
            // article 10 gives 1 + 10 % 3 = 2 and "STK".
            sheet.number(3, 1 + row.article % 3);
            sheet.text(4, row.article % 5 == 0 ? "STK" : "ST");
            sheet.end_row();
        }
    }

    void write_stock(RowWriter& sheet) {
        std::vector<StockRow> stock;
        for (const IncompleteSet& set : incomplete_) {
            // Of ten draws, 0 to 4 stock every missing box, 5 and 6 only the first missing one,
            // and 7 to 9 nothing. With boxes 2 and 3 of 3 missing, a 1 adds 2/3 and 3/3, a 6 adds
            // just 2/3. A set that lacks a single box is completed by either.
            const std::uint32_t choice = rng_.below(10);
            if (choice >= 7)
                continue;
            for (std::uint16_t box = 1; box <= set.total; ++box) {
                if ((set.missing & (1u << (box - 1))) == 0)
                    continue;
                stock.push_back({set.article, box, set.total});
                // A partial completion leaves the set incomplete with part of it in stock.
                if (choice >= 5)
                    break;
            }
        }
        // A small stock pile drops the boxes of the sets noted last.
        if (stock.size() > options_.stock_rows)
            stock.resize(options_.stock_rows);
        // Counts on from the first number the inventory did not use, so the padding can never
        // complete a set.
        std::uint32_t stranger = next_article_;
        while (stock.size() < options_.stock_rows) {
            const auto total = static_cast<std::uint16_t>(1 + rng_.below(8));
            const auto box = static_cast<std::uint16_t>(1 + rng_.below(total));
            stock.push_back({stranger++, box, total});
        }
        rng_.shuffle(stock);
        for (const StockRow& row : stock) {
            write_article(sheet, 0, row.article);
            sheet.text(1, box_label(row.box, row.total));
            // About three stock rows in a hundred have no location cell.
            if (!rng_.chance(3)) {
                sheet.text(2, numbered("R%02u-", rng_.below(40)) +
                                  numbered("%02u-", rng_.below(30)) +
                                  std::to_string(1 + rng_.below(5)));
            }
            sheet.end_row();
        }
    }

  private:
    std::uint32_t any_pallet() { return rng_.below(pallets_); }

    void add_box(std::uint32_t pallet, std::uint32_t article, std::uint16_t box,
                 std::uint16_t total) {
        rows_.push_back(
            {pallet, article, box, total, rng_.chance(2) ? label::padded : label::canonical});
    }

    void add_set_on(std::uint32_t pallet, std::uint32_t article, std::uint16_t total) {
        for (std::uint16_t box = 1; box <= total; ++box)
            add_box(pallet, article, box, total);
    }

    void add_article(std::uint32_t article) {
        // Shares are of articles, not rows: 22 in 100 are single parts, 25 complete on one pallet,
        // 20 split over pallets, 8 complete with surplus boxes, 22 incomplete and 3 malformed.
        const std::uint32_t kind = rng_.below(100);
        // Gives 2 to 8 boxes; add_incomplete() relies on the lower bound.
        const auto total = static_cast<std::uint16_t>(2 + rng_.below(7));
        if (kind < 22) {
            const std::uint32_t copies = 1 + rng_.below(3);
            for (std::uint32_t i = 0; i < copies; ++i)
                add_box(any_pallet(), article, 1, 1);
        } else if (kind < 47) {
            const std::uint32_t pallet = any_pallet();
            const std::uint32_t sets = rng_.chance(10) ? 2 : 1;
            for (std::uint32_t s = 0; s < sets; ++s)
                add_set_on(pallet, article, total);
        } else if (kind < 67) {
            for (std::uint16_t box = 1; box <= total; ++box) {
                add_box(any_pallet(), article, box, total);
            }
        } else if (kind < 75) {
            add_set_on(any_pallet(), article, total);
            const std::uint32_t extra = 1 + rng_.below(2);
            for (std::uint32_t i = 0; i < extra; ++i) {
                const auto box = static_cast<std::uint16_t>(1 + rng_.below(total));
                add_box(any_pallet(), article, box, total);
            }
        } else if (kind < 97) {
            add_incomplete(article, total);
        } else {
            const std::uint32_t count = 1 + rng_.below(3);
            for (std::uint32_t i = 0; i < count; ++i) {
                // The index into kMalformed travels in the total field, and the box number is
                // unused.
                const auto which = static_cast<std::uint16_t>(rng_.below(kMalformed.size()));
                rows_.push_back({any_pallet(), article, 0, which, label::malformed});
            }
        }
    }

    void add_incomplete(std::uint32_t article, std::uint16_t total) {
        // One bit per box: a total of 3 gives binary 111.
        const std::uint16_t all = static_cast<std::uint16_t>((1u << total) - 1);
        std::uint16_t present = 0;
        // Redraws until at least one box is present and one missing. This needs a total of 2 or
        // more; with 1, no draw could pass and the loop would not end.
        while (present == 0 || present == all) {
            present = static_cast<std::uint16_t>(rng_.below(1u << total));
        }
        const std::uint32_t pallet = any_pallet();
        for (std::uint16_t box = 1; box <= total; ++box) {
            if ((present & (1u << (box - 1))) == 0)
                continue;
            // About half of the present boxes share one pallet, the rest go anywhere.
            add_box(rng_.chance(50) ? pallet : any_pallet(), article, box, total);
        }
        // With 3 boxes and present 101, the mask is 010: box 2 is missing.
        incomplete_.push_back({article, total, static_cast<std::uint16_t>(all & ~present)});
    }

    const MixOptions& options_;
    Rng rng_;
    std::uint32_t pallets_;
    std::uint32_t next_article_ = 1;
    std::vector<InventoryRow> rows_;
    std::vector<IncompleteSet> incomplete_;
};

}  // namespace

void write_mix(const MixOptions& options, RowWriter& inventory, RowWriter* stock) {
    MixBuilder builder(options);
    builder.build();
    builder.write_inventory(inventory);
    if (stock != nullptr)
        builder.write_stock(*stock);
}

}  // namespace yov::bench
