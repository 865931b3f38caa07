#include "set_matching.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "article_groups.h"
#include "buckets.h"
#include "error.h"
#include "rma_box.h"
#include "text_form.h"

namespace yov {

namespace {

struct Columns {
    std::size_t pallet;
    std::size_t artikelnr;
    std::size_t rma_box;
};

std::size_t column_of(const Table& table, const ColumnMap& column_map, std::string_view key) {
    const auto it = column_map.find(key);
    if (it == column_map.end())
        throw Error("No column detected for " + std::string(key));
    const auto index = table.column_index(it->second);
    if (!index)
        throw Error("Column \"" + it->second + "\" not found in the table");
    return *index;
}

// A row of the article whose box cell holds a valid label.
struct BoxedRow {
    std::size_t row;
    std::string_view box;  // the trimmed label, pointing into the table's cell
    int current;
    int total;
    bool canonical;
};

// The rows that set matching leaves out, with their reasons, collected article by article.
class SkippedRows {
  public:
    SkippedRows(const Table& table, const Columns& columns, std::vector<skipped_row>& out)
        : table_(table), columns_(columns), out_(out) {
        out_.clear();
    }

    void add(std::size_t row, const std::string& article, std::string reason) {
        const CellValue& pallet = table_.at(row, columns_.pallet);
        out_.push_back({row, table_.sheet_row_number(row),
                        is_empty_pallet(pallet) ? CellValue() : pallet, article,
                        table_.at(row, columns_.rma_box), std::move(reason)});
    }

    // The valid labels of the article that take no part in its sets.
    void add_unused(const std::string& article, const std::vector<BoxedRow>& rows) {
        int largest_total = 0;
        for (const BoxedRow& r : rows)
            largest_total = std::max(largest_total, r.total);
        if (largest_total <= 1)
            return;
        for (const BoxedRow& r : rows) {
            if (auto reason =
                    unused_label_reason({r.current, r.total}, r.canonical, largest_total)) {
                add(r.row, article, std::move(*reason));
            }
        }
    }

    // Puts the rows, gathered in article order, into sheet order.
    void finish() {
        std::sort(out_.begin(), out_.end(),
                  [](const skipped_row& a, const skipped_row& b) { return a.row < b.row; });
    }

  private:
    const Table& table_;
    const Columns& columns_;
    std::vector<skipped_row>& out_;
};

// Pallet cells keyed by value without copying them out of the table.
struct PalletHash {
    std::size_t operator()(const CellValue* cell) const noexcept { return CellValueHash{}(*cell); }
};
struct PalletEqual {
    bool operator()(const CellValue* a, const CellValue* b) const { return *a == *b; }
};
using PalletIds = std::unordered_map<const CellValue*, std::size_t, PalletHash, PalletEqual>;

// Missing notes handed out once per distinct set of missing boxes: articles that lack the same
// boxes share one note, so many articles of a large total do not each hold a long copy.
class NoteBook {
  public:
    // The note of the given missing boxes (counted from 0, ascending) of a set of total boxes.
    std::shared_ptr<const std::string> note(int total, const std::vector<std::size_t>& missing) {
        key_.assign(1, static_cast<char32_t>(total));
        for (const std::size_t k : missing)
            key_.push_back(static_cast<char32_t>(k));
        auto& note = notes_[key_];
        if (!note) {
            std::vector<int> numbers;
            numbers.reserve(missing.size());
            for (const std::size_t k : missing)
                numbers.push_back(static_cast<int>(k) + 1);
            note = std::make_shared<const std::string>(missing_note(total, numbers));
        }
        return note;
    }

  private:
    std::u32string key_;
    std::unordered_map<std::u32string, std::shared_ptr<const std::string>> notes_;
};

// Set matching, article by article; appends the entries to out.
class ArticleMatcher {
  public:
    ArticleMatcher(const Table& table, const StockData& stock_data, const Columns& columns,
                   std::vector<part_entry>& out)
        : table_(table), stock_data_(stock_data), columns_(columns), out_(out) {}

    // The entries of the article of this text whose valid boxes are the given rows, in sheet
    // order.
    void match(const std::string& article, const std::vector<BoxedRow>& rows) {
        article_ = &article;
        int max_total = 0;
        for (const BoxedRow& r : rows)
            max_total = std::max(max_total, r.total);
        if (max_total == 1) {
            emit_single_parts(rows);
        } else if (max_total > 1) {
            match_sets(rows, max_total);
        }
    }

  private:
    // The pallet cell of the row; every cell that shows nothing is the one empty cell, so that
    // the pallet walk keys them as one pallet and the entries carry them alike.
    const CellValue& pallet_of(std::size_t row) const {
        static const CellValue kEmptyPallet;
        const CellValue& cell = table_.at(row, columns_.pallet);
        return is_empty_pallet(cell) ? kEmptyPallet : cell;
    }

    void emit(const CellValue& pallet, std::string box, status_value status) {
        out_.push_back(make_entry(pallet, *article_, std::move(box), status));
    }

    // Every box is a single box: report each row, grouped by its label as written.
    void emit_single_parts(const std::vector<BoxedRow>& rows) {
        const bool one_label = std::all_of(
            rows.begin(), rows.end(), [&](const BoxedRow& r) { return r.box == rows.front().box; });
        if (one_label) {
            for (const BoxedRow& r : rows)
                emit(pallet_of(r.row), std::string(r.box), status_value::SINGLE_PART);
            return;
        }
        std::unordered_map<std::string_view, std::size_t> label_ids;
        std::vector<std::size_t> label_of(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            label_of[i] = label_ids.try_emplace(rows[i].box, label_ids.size()).first->second;
        }
        const Buckets by_label =
            bucket_sort(rows.size(), label_ids.size(), [&](std::size_t i) { return label_of[i]; });
        for (const std::size_t i : by_label.items) {
            emit(pallet_of(rows[i].row), std::string(rows[i].box), status_value::SINGLE_PART);
        }
    }

    void match_sets(const std::vector<BoxedRow>& rows, int max_total) {
        const auto n = static_cast<std::size_t>(max_total);
        // Only exact expected labels take part: other totals and non-canonical spellings drop.
        Buckets by_box = bucket_sort(rows.size(), n, [&](std::size_t i) {
            const BoxedRow& r = rows[i];
            return r.canonical && r.total == max_total ? static_cast<std::size_t>(r.current - 1)
                                                       : kNoBucket;
        });
        box_rows_.clear();
        box_rows_.reserve(by_box.items.size());
        for (const std::size_t i : by_box.items)
            box_rows_.push_back(rows[i].row);
        box_start_ = std::move(by_box.start);
        total_ = max_total;

        std::vector<std::size_t> missing;
        for (std::size_t k = 0; k < n; ++k) {
            if (box_start_[k] == box_start_[k + 1])
                missing.push_back(k);
        }
        if (missing.empty()) {
            match_present_sets();
            return;
        }
        StockKey key{*article_, {}};
        std::vector<const StockEntry*> in_stock;
        in_stock.reserve(missing.size());
        for (const std::size_t k : missing) {
            key.box = box(k);
            const auto it = stock_data_.find(key);
            if (it == stock_data_.end())
                break;
            in_stock.push_back(&it->second);
        }
        if (in_stock.size() == missing.size()) {
            emit_completable(missing, in_stock);
        } else {
            emit_incomplete(missing);
        }
    }

    std::size_t box_count() const { return static_cast<std::size_t>(total_); }

    // The canonical text of expected box k (counted from 0).
    std::string box(std::size_t k) const { return canonical_box(static_cast<int>(k) + 1, total_); }

    // Every expected box is in the inventory: same-pallet sets, then sets across pallets, then
    // the surplus.
    void match_present_sets() {
        const std::size_t n = box_count();
        const std::size_t m = box_rows_.size();

        // Pallet walk, box by box: a pallet is complete when it meets every box, which counting
        // the distinct boxes per pallet tells without a box set per pallet.
        PalletIds ids;
        ids.reserve(m);
        std::vector<const CellValue*> first_cell;
        std::vector<std::size_t> distinct_boxes;
        std::vector<std::size_t> last_box;
        std::vector<std::size_t> pallet_at(m);
        for (std::size_t k = 0; k < n; ++k) {
            for (std::size_t i = box_start_[k]; i < box_start_[k + 1]; ++i) {
                const CellValue* cell = &pallet_of(box_rows_[i]);
                const auto [it, added] = ids.try_emplace(cell, first_cell.size());
                if (added) {
                    first_cell.push_back(cell);
                    distinct_boxes.push_back(0);
                    last_box.push_back(kNoBucket);
                }
                const std::size_t p = it->second;
                pallet_at[i] = p;
                if (last_box[p] != k) {
                    last_box[p] = k;
                    ++distinct_boxes[p];
                }
            }
        }

        // Complete pallets in walk order; each holds at least one row per box, so a count per
        // (complete pallet, box) stays within the article's rows.
        std::vector<std::size_t> slot(first_cell.size(), kNoBucket);
        std::vector<std::size_t> complete;
        for (std::size_t p = 0; p < first_cell.size(); ++p) {
            if (distinct_boxes[p] == n) {
                slot[p] = complete.size();
                complete.push_back(p);
            }
        }
        std::vector<bool> used(m, false);
        if (!complete.empty())
            emit_same_pallet_sets(complete, slot, pallet_at, first_cell, used);

        // The pool: per box, the rows left over, in sheet order.
        Buckets pool;
        pool.start.reserve(n + 1);
        pool.items.reserve(m);
        pool.start.push_back(0);
        for (std::size_t k = 0; k < n; ++k) {
            for (std::size_t i = box_start_[k]; i < box_start_[k + 1]; ++i) {
                if (!used[i])
                    pool.items.push_back(box_rows_[i]);
            }
            pool.start.push_back(pool.items.size());
        }
        std::size_t min_unused = kNoBucket;
        for (std::size_t k = 0; k < n; ++k)
            min_unused = std::min(min_unused, pool.size(k));
        for (std::size_t s = 0; s < min_unused; ++s) {
            for (std::size_t k = 0; k < n; ++k) {
                emit(pallet_of(pool.at(k, s)), box(k), status_value::COMPLETE_SET_SPLIT_PALLETS);
            }
        }
        for (std::size_t k = 0; k < n; ++k) {
            for (std::size_t s = min_unused; s < pool.size(k); ++s) {
                emit(pallet_of(pool.at(k, s)), box(k), status_value::INCOMPLETE_SET);
            }
        }
    }

    void emit_same_pallet_sets(const std::vector<std::size_t>& complete,
                               const std::vector<std::size_t>& slot,
                               const std::vector<std::size_t>& pallet_at,
                               const std::vector<const CellValue*>& first_cell,
                               std::vector<bool>& used) {
        const std::size_t n = box_count();
        std::vector<std::size_t> count(complete.size() * n, 0);
        for (std::size_t k = 0; k < n; ++k) {
            for (std::size_t i = box_start_[k]; i < box_start_[k + 1]; ++i) {
                const std::size_t c = slot[pallet_at[i]];
                if (c != kNoBucket)
                    ++count[c * n + k];
            }
        }
        // A complete pallet yields as many sets as its scarcest box has rows; those rows are
        // the first of each box on the pallet in sheet order.
        std::vector<std::size_t> sets(complete.size());
        for (std::size_t c = 0; c < complete.size(); ++c) {
            const auto first = count.begin() + static_cast<std::ptrdiff_t>(c * n);
            sets[c] = *std::min_element(first, first + static_cast<std::ptrdiff_t>(n));
        }
        std::fill(count.begin(), count.end(), 0);
        for (std::size_t k = 0; k < n; ++k) {
            for (std::size_t i = box_start_[k]; i < box_start_[k + 1]; ++i) {
                const std::size_t c = slot[pallet_at[i]];
                if (c != kNoBucket && count[c * n + k] < sets[c]) {
                    ++count[c * n + k];
                    used[i] = true;
                }
            }
        }
        for (std::size_t c = 0; c < complete.size(); ++c) {
            const CellValue& pallet = *first_cell[complete[c]];
            for (std::size_t s = 0; s < sets[c]; ++s) {
                for (std::size_t k = 0; k < n; ++k)
                    emit(pallet, box(k), status_value::COMPLETE_SET);
            }
        }
    }

    // The stock pile holds every box the inventory lacks.
    void emit_completable(const std::vector<std::size_t>& missing,
                          const std::vector<const StockEntry*>& in_stock) {
        for (std::size_t k = 0; k < box_count(); ++k) {
            for (std::size_t i = box_start_[k]; i < box_start_[k + 1]; ++i) {
                emit(pallet_of(box_rows_[i]), box(k), status_value::COMPLETABLE_WITH_STOCK);
            }
        }
        for (std::size_t j = 0; j < missing.size(); ++j) {
            part_entry entry = make_entry(CellValue::text("STOCK"), *article_, box(missing[j]),
                                          status_value::NEEDED_FROM_STOCK);
            entry.Location = in_stock[j]->Location;
            out_.push_back(std::move(entry));
        }
    }

    void emit_incomplete(const std::vector<std::size_t>& missing) {
        if (box_rows_.empty())
            return;
        const auto note = notes_.note(total_, missing);
        for (std::size_t k = 0; k < box_count(); ++k) {
            for (std::size_t i = box_start_[k]; i < box_start_[k + 1]; ++i) {
                emit(pallet_of(box_rows_[i]), box(k), status_value::INCOMPLETE_SET);
                out_.back().Notes = note;
            }
        }
    }

    const Table& table_;
    const StockData& stock_data_;
    const Columns& columns_;
    std::vector<part_entry>& out_;
    NoteBook notes_;

    const std::string* article_ = nullptr;

    int total_ = 0;                       // the greatest box total of the article
    std::vector<std::size_t> box_rows_;   // the rows of the expected boxes, box by box
    std::vector<std::size_t> box_start_;  // box k holds box_rows_[box_start_[k] ..]
};

}  // namespace

std::vector<part_entry> analyze_parts(const Table& main_table, const StockData& stock_data,
                                      const ColumnMap& column_map) {
    return analyze_parts(main_table, stock_data, column_map, no_progress());
}

std::vector<part_entry> analyze_parts(const Table& main_table, const StockData& stock_data,
                                      const ColumnMap& column_map, Progress& progress) {
    std::vector<skipped_row> skipped_rows;
    return analyze_parts(main_table, stock_data, column_map, progress, skipped_rows);
}

std::vector<part_entry> analyze_parts(const Table& main_table, const StockData& stock_data,
                                      const ColumnMap& column_map, Progress& progress,
                                      std::vector<skipped_row>& skipped_rows) {
    const Columns columns{column_of(main_table, column_map, "pallet"),
                          column_of(main_table, column_map, "artikelnr"),
                          column_of(main_table, column_map, "rma_box")};
    const ArticleGroups groups = group_by_article(main_table, columns.artikelnr);

    std::vector<part_entry> entries;
    // Every row gives at most one entry and every stock box at most one box to fetch, so the
    // vector never grows: growing would hold the entries twice for a moment.
    entries.reserve(main_table.row_count() + stock_data.size());
    ArticleMatcher matcher(main_table, stock_data, columns, entries);
    SkippedRows skipped(main_table, columns, skipped_rows);
    std::vector<BoxedRow> rows;
    constexpr std::size_t kArticlesPerProgress = 1024;
    for (std::size_t g = 0; g < groups.articles.size(); ++g) {
        if (g % kArticlesPerProgress == 0)
            report_progress(progress, g, groups.articles.size());
        rows.clear();
        for (std::size_t i = 0; i < groups.rows.size(g); ++i) {
            const std::size_t r = groups.rows.at(g, i);
            const CellValue& cell = main_table.at(r, columns.rma_box);
            const auto numbers =
                cell.is_text() ? parse_rma_box(trim(cell.as_text())) : std::nullopt;
            if (!numbers) {
                skipped.add(r, groups.articles[g], invalid_label_reason(cell).value_or(""));
                continue;
            }
            const std::string_view box = trim(cell.as_text());
            rows.push_back({r, box, numbers->current, numbers->total, is_canonical_box(box)});
        }
        skipped.add_unused(groups.articles[g], rows);
        matcher.match(groups.articles[g], rows);
    }
    report_progress(progress, groups.articles.size(), groups.articles.size());
    skipped.finish();
    return entries;
}

}  // namespace yov
