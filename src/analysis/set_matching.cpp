#include "analysis/set_matching.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "analysis/rma_box.h"
#include "article_groups.h"
#include "buckets.h"
#include "stock_boxes.h"
#include "work_list_plan.h"
#include "workbook/error.h"
#include "workbook/text_form.h"

namespace yov {

namespace {

// A row of the article whose box cell holds a valid label.
struct BoxedRow {
    const KeyedRow* keyed;
    const BoxLabel* label;
};

// The rows that set matching leaves out, with their reasons, collected article by article.
class SkippedRows {
  public:
    SkippedRows(const Table& table, const MatchColumns& columns, std::vector<SkippedRow>& out)
        : table_(table), columns_(columns), out_(out) {
        out_.clear();
    }

    void add(std::size_t row, std::string_view article, std::string reason) {
        const CellView pallet = table_.at(row, columns_.pallet);
        out_.push_back({row, table_.sheet_row_number(row),
                        is_empty_pallet(pallet) ? CellValue() : pallet.value(),
                        std::string(article), table_.at(row, columns_.rma_box).value(),
                        std::move(reason)});
    }

    // A row whose box cell holds no valid label.
    void add_invalid(std::size_t row, std::string_view article) {
        add(row, article, invalid_label_reason(table_.at(row, columns_.rma_box)).value_or(""));
    }

    // The valid labels of the article that take no part in its sets.
    void add_unused(std::string_view article, const std::vector<BoxedRow>& rows) {
        int largest_total = 0;
        for (const BoxedRow& r : rows)
            largest_total = std::max(largest_total, r.label->total);
        if (largest_total <= 1)
            return;
        for (const BoxedRow& r : rows) {
            const BoxLabel& label = *r.label;
            if (auto reason = unused_label_reason({label.current, label.total}, label.canonical,
                                                  largest_total)) {
                add(r.keyed->row, article, std::move(*reason));
            }
        }
    }

    // Puts the rows, gathered in article order, into sheet order.
    void finish() {
        std::sort(out_.begin(), out_.end(),
                  [](const SkippedRow& a, const SkippedRow& b) { return a.row < b.row; });
    }

  private:
    const Table& table_;
    const MatchColumns& columns_;
    std::vector<SkippedRow>& out_;
};

// Missing notes handed out once per distinct set of missing boxes: articles that lack the same
// boxes share one note, so many articles of a large total do not each hold a long copy.
class NoteBook {
  public:
    // The id of the note of the given missing boxes (counted from 0, ascending) of a set of
    // total boxes.
    std::uint32_t note(int total, const std::vector<std::size_t>& missing) {
        key_.assign(1, static_cast<char32_t>(total));
        for (const std::size_t k : missing)
            key_.push_back(static_cast<char32_t>(k));
        const auto [it, added] = ids_.try_emplace(key_, static_cast<std::uint32_t>(notes_.size()));
        if (added) {
            std::vector<int> numbers;
            numbers.reserve(missing.size());
            for (const std::size_t k : missing)
                numbers.push_back(static_cast<int>(k) + 1);
            notes_.push_back(missing_note(total, numbers));
        }
        return it->second;
    }

    TextList release() && { return std::move(notes_); }

  private:
    std::u32string key_;
    std::unordered_map<std::u32string, std::uint32_t> ids_;
    TextList notes_;
};

// What the entries show, each distinct thing held once: the pallet values, the box texts (the
// labels of the inventory and those made for missing boxes), notes and stock locations.
struct EntryStores {
    std::vector<CellValue> pallets;
    TextIds boxes;
    NoteBook notes;
    TextList locations;
};

// Set matching, article by article; appends the entries to out, and the work lists' lines to
// work_lists unless it is null.
class ArticleMatcher {
  public:
    ArticleMatcher(const ArticleGroups& groups, const StockBoxes& stock, EntryStores& stores,
                   std::vector<PartEntries::Ids>& out, WorkLists* work_lists)
        : groups_(groups),
          stock_(stock),
          stores_(stores),
          out_(out),
          work_lists_(work_lists),
          other_form_(groups.pallet_count(), kNone),
          local_pallet_(groups.pallet_count(), kNone),
          local_label_(groups.labels.size(), kNone),
          empty_pallet_(empty_pallet_id(groups)) {}

    // The entries of group g whose valid boxes are the given rows, in sheet order.
    void match(std::size_t g, const std::vector<BoxedRow>& rows) {
        article_id_ = static_cast<std::uint32_t>(g);
        int max_total = 0;
        for (const BoxedRow& r : rows)
            max_total = std::max(max_total, r.label->total);
        if (max_total == 1) {
            emit_single_parts(rows);
        } else if (max_total > 1) {
            match_sets(rows, max_total);
        }
    }

  private:
    static constexpr std::uint32_t kNone = TextIds::kNone;

    // A pallet of the article, numbered in walk order, and what the walk found on it.
    struct WalkedPallet {
        std::uint32_t id = kNone;     // the pallet id
        std::uint32_t shown = kNone;  // the pallet value of its first row among the stores
        std::size_t distinct_boxes = 0;
        std::size_t last_box = kNoBucket;       // the box last met on it
        std::size_t complete_slot = kNoBucket;  // its place in complete_, when complete
    };

    void emit(std::uint32_t pallet, std::uint32_t box, StatusValue status) {
        out_.push_back({pallet, article_id_, box, PartEntries::kNone, PartEntries::kNone, status});
    }

    // The pallet value the row shows among the stores. The stores begin with the first cell of
    // each pallet id; a cell that differs in form from it can only be the other sign of zero,
    // so each pallet id has at most one other form, stored when first met.
    std::uint32_t pallet_of(const KeyedRow& row) {
        if (!row.own_pallet_cell)
            return row.pallet;
        std::uint32_t& other = other_form_[row.pallet];
        if (other == kNone) {
            other = static_cast<std::uint32_t>(stores_.pallets.size());
            stores_.pallets.push_back(groups_.pallet_cell(row).value());
        }
        return other;
    }

    // Every cell that shows nothing has the one pallet id whose first cell is the empty cell.
    static std::uint32_t empty_pallet_id(const ArticleGroups& groups) {
        const auto& cells = groups.first_pallet_cells;
        const auto empty = std::find_if(cells.begin(), cells.end(), [](const CellValue& cell) {
            return cell.kind() == CellValue::Kind::empty;
        });
        return empty == cells.end() ? kNone : static_cast<std::uint32_t>(empty - cells.begin());
    }

    std::uint32_t stock_pallet() {
        if (stock_pallet_ == kNone) {
            stock_pallet_ = static_cast<std::uint32_t>(stores_.pallets.size());
            stores_.pallets.push_back(CellValue::text("STOCK"));
        }
        return stock_pallet_;
    }

    // Every box is a single box: report each row, grouped by its label as written.
    void emit_single_parts(const std::vector<BoxedRow>& rows) {
        const std::uint32_t first_box = rows.front().keyed->box;
        const bool one_label = std::all_of(
            rows.begin(), rows.end(), [&](const BoxedRow& r) { return r.keyed->box == first_box; });
        if (one_label) {
            for (const BoxedRow& r : rows)
                emit(pallet_of(*r.keyed), r.keyed->box, StatusValue::SINGLE_PART);
            return;
        }
        // Labels numbered in order of first appearance through local_label_, reset afterwards.
        label_ids_.clear();
        label_of_.resize(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::uint32_t box = rows[i].keyed->box;
            std::uint32_t& local = local_label_[box];
            if (local == kNone) {
                local = static_cast<std::uint32_t>(label_ids_.size());
                label_ids_.push_back(box);
            }
            label_of_[i] = local;
        }
        for (const std::uint32_t box : label_ids_)
            local_label_[box] = kNone;
        bucket_sort(by_label_, rows.size(), label_ids_.size(),
                    [&](std::size_t i) { return label_of_[i]; });
        for (const std::size_t i : by_label_.items)
            emit(pallet_of(*rows[i].keyed), rows[i].keyed->box, StatusValue::SINGLE_PART);
    }

    void match_sets(const std::vector<BoxedRow>& rows, int max_total) {
        const auto n = static_cast<std::size_t>(max_total);
        // Only exact expected labels take part: other totals and non-canonical spellings drop.
        bucket_sort(by_box_, rows.size(), n, [&](std::size_t i) {
            const BoxLabel& label = *rows[i].label;
            return label.canonical && label.total == max_total
                       ? static_cast<std::size_t>(label.current - 1)
                       : kNoBucket;
        });
        box_rows_.clear();
        for (const std::size_t i : by_box_.items)
            box_rows_.push_back(rows[i].keyed);
        box_start_.swap(by_box_.start);
        total_ = max_total;

        std::vector<std::size_t>& missing = missing_;
        missing.clear();
        for (std::size_t k = 0; k < n; ++k) {
            if (box_start_[k] == box_start_[k + 1])
                missing.push_back(k);
        }
        if (missing.empty()) {
            match_present_sets();
            return;
        }
        std::vector<const StockEntry*>& in_stock = in_stock_;
        in_stock.clear();
        for (const std::size_t k : missing) {
            const StockEntry* entry = stock_.find(article_id_, static_cast<int>(k) + 1, max_total);
            if (!entry)
                break;
            in_stock.push_back(entry);
        }
        if (in_stock.size() == missing.size()) {
            emit_completable(missing, in_stock);
        } else {
            emit_incomplete(missing);
        }
    }

    std::size_t box_count() const { return static_cast<std::size_t>(total_); }

    // The id of the canonical text of expected box k (counted from 0): the label of its rows,
    // all of which are written so, or made afresh for a box the inventory lacks.
    std::uint32_t box_label(std::size_t k) {
        if (box_start_[k] != box_start_[k + 1])
            return box_rows_[box_start_[k]]->box;
        return stores_.boxes.intern(canonical_box(static_cast<int>(k) + 1, total_));
    }

    // Every expected box is in the inventory: same-pallet sets, then sets across pallets, then
    // the surplus.
    void match_present_sets() {
        walk_pallets();
        complete_.clear();
        for (std::size_t walked = 0; walked < walk_.size(); ++walked) {
            if (walk_[walked].distinct_boxes == box_count()) {
                walk_[walked].complete_slot = complete_.size();
                complete_.push_back(walked);
            }
        }
        used_.assign(box_rows_.size(), false);
        if (!complete_.empty())
            emit_same_pallet_sets();
        emit_sets_across_pallets();
    }

    // Pallet walk, box by box: a pallet is complete when it meets every box, which counting the
    // distinct boxes per pallet tells without a box set per pallet. Pallets are numbered per
    // article in walk order through local_pallet_, reset when the article is done.
    void walk_pallets() {
        walk_.clear();
        walked_of_.resize(box_rows_.size());
        for (std::size_t box = 0; box < box_count(); ++box) {
            for (std::size_t place = box_start_[box]; place < box_start_[box + 1]; ++place) {
                const KeyedRow& row = *box_rows_[place];
                std::uint32_t& walked = local_pallet_[row.pallet];
                if (walked == kNone) {
                    walked = static_cast<std::uint32_t>(walk_.size());
                    walk_.push_back({.id = row.pallet, .shown = pallet_of(row)});
                }
                walked_of_[place] = walked;
                WalkedPallet& pallet = walk_[walked];
                if (pallet.last_box != box) {
                    pallet.last_box = box;
                    ++pallet.distinct_boxes;
                }
            }
        }
        for (const WalkedPallet& pallet : walk_)
            local_pallet_[pallet.id] = kNone;
    }

    // The place in complete_ of the pallet of box_rows_[place], or kNoBucket.
    std::size_t complete_slot_of(std::size_t place) const {
        return walk_[walked_of_[place]].complete_slot;
    }

    // How many rows of box the complete pallet in slot has, while counting.
    std::size_t& box_count_on(std::size_t slot, std::size_t box) {
        return box_counts_[slot * box_count() + box];
    }

    // Each complete pallet holds at least one row per box, so a count per (complete pallet, box)
    // stays within the article's rows.
    void emit_same_pallet_sets() {
        box_counts_.assign(complete_.size() * box_count(), 0);
        for (std::size_t box = 0; box < box_count(); ++box) {
            for (std::size_t place = box_start_[box]; place < box_start_[box + 1]; ++place) {
                const std::size_t slot = complete_slot_of(place);
                if (slot != kNoBucket)
                    ++box_count_on(slot, box);
            }
        }
        // A complete pallet yields as many sets as its scarcest box has rows; those rows are
        // the first of each box on the pallet in sheet order.
        sets_.resize(complete_.size());
        for (std::size_t slot = 0; slot < complete_.size(); ++slot) {
            const auto first =
                box_counts_.begin() + static_cast<std::ptrdiff_t>(slot * box_count());
            sets_[slot] =
                *std::min_element(first, first + static_cast<std::ptrdiff_t>(box_count()));
        }
        std::fill(box_counts_.begin(), box_counts_.end(), 0);
        for (std::size_t box = 0; box < box_count(); ++box) {
            for (std::size_t place = box_start_[box]; place < box_start_[box + 1]; ++place) {
                const std::size_t slot = complete_slot_of(place);
                if (slot != kNoBucket && box_count_on(slot, box) < sets_[slot]) {
                    ++box_count_on(slot, box);
                    used_[place] = true;
                }
            }
        }
        for (std::size_t slot = 0; slot < complete_.size(); ++slot) {
            const std::uint32_t pallet = walk_[complete_[slot]].shown;
            for (std::size_t set = 0; set < sets_[slot]; ++set) {
                for (std::size_t box = 0; box < box_count(); ++box)
                    emit(pallet, box_label(box), StatusValue::COMPLETE_SET);
            }
        }
    }

    // The rows no same-pallet set took: per box in sheet order, as many sets across pallets as
    // the scarcest box allows, then the surplus as incomplete.
    void emit_sets_across_pallets() {
        pool_.start.clear();
        pool_.items.clear();
        pool_.start.push_back(0);
        for (std::size_t box = 0; box < box_count(); ++box) {
            for (std::size_t place = box_start_[box]; place < box_start_[box + 1]; ++place) {
                if (!used_[place])
                    pool_.items.push_back(place);
            }
            pool_.start.push_back(pool_.items.size());
        }
        std::size_t min_unused = kNoBucket;
        for (std::size_t box = 0; box < box_count(); ++box)
            min_unused = std::min(min_unused, pool_.size(box));
        const auto first_split = static_cast<std::uint32_t>(out_.size());
        for (std::size_t set = 0; set < min_unused; ++set) {
            for (std::size_t box = 0; box < box_count(); ++box) {
                const KeyedRow& row = *box_rows_[pool_.at(box, set)];
                emit(pallet_of(row), row.box, StatusValue::COMPLETE_SET_SPLIT_PALLETS);
            }
        }
        if (work_lists_ && min_unused > 0)
            plan_split_sets(min_unused, first_split);
        for (std::size_t box = 0; box < box_count(); ++box) {
            for (std::size_t left = min_unused; left < pool_.size(box); ++left) {
                const KeyedRow& row = *box_rows_[pool_.at(box, left)];
                emit(pallet_of(row), row.box, StatusValue::INCOMPLETE_SET);
            }
        }
    }

    // Set s of the sets across pallets took for box b the s-th row of box b's pool.
    void plan_split_sets(std::size_t sets, std::uint32_t first_entry) {
        plan_rows_.resize(box_count() * sets);
        for (std::size_t box = 0; box < box_count(); ++box) {
            for (std::size_t set = 0; set < sets; ++set)
                plan_rows_[box * sets + set] = walked_of_[pool_.at(box, set)];
        }
        planner_.gather_split_sets(plan_walk(), {box_count(), sets, first_entry, plan_rows_},
                                   work_lists_->moves);
    }

    const std::vector<PlanPallet>& plan_walk() {
        plan_walk_.clear();
        for (const WalkedPallet& pallet : walk_) {
            plan_walk_.push_back({pallet.shown, pallet.id == empty_pallet_});
        }
        return plan_walk_;
    }

    // The stock pile holds every box the inventory lacks.
    void emit_completable(const std::vector<std::size_t>& missing,
                          const std::vector<const StockEntry*>& in_stock) {
        // The walk meets the rows in the order they are reported, so it gives their pallets the
        // same values as the entries.
        if (work_lists_) {
            walk_pallets();
            planner_.gather_with_stock(
                plan_walk(),
                {box_start_, walked_of_, static_cast<std::uint32_t>(out_.size()), missing.size()},
                work_lists_->moves, work_lists_->from_stock);
        }
        for (std::size_t k = 0; k < box_count(); ++k) {
            for (std::size_t i = box_start_[k]; i < box_start_[k + 1]; ++i) {
                const KeyedRow& row = *box_rows_[i];
                emit(pallet_of(row), row.box, StatusValue::COMPLETABLE_WITH_STOCK);
            }
        }
        for (std::size_t j = 0; j < missing.size(); ++j) {
            emit(stock_pallet(), box_label(missing[j]), StatusValue::NEEDED_FROM_STOCK);
            out_.back().location = static_cast<std::uint32_t>(stores_.locations.size());
            stores_.locations.push_back(in_stock[j]->Location);
        }
    }

    void emit_incomplete(const std::vector<std::size_t>& missing) {
        if (box_rows_.empty())
            return;
        const std::uint32_t note = stores_.notes.note(total_, missing);
        for (std::size_t k = 0; k < box_count(); ++k) {
            for (std::size_t i = box_start_[k]; i < box_start_[k + 1]; ++i) {
                const KeyedRow& row = *box_rows_[i];
                emit(pallet_of(row), row.box, StatusValue::INCOMPLETE_SET);
                out_.back().note = note;
            }
        }
    }

    const ArticleGroups& groups_;
    const StockBoxes& stock_;
    EntryStores& stores_;
    std::vector<PartEntries::Ids>& out_;
    WorkLists* work_lists_;
    std::vector<std::uint32_t> other_form_;  // by pallet id: its other form among the stores
    std::uint32_t stock_pallet_ = kNone;

    std::uint32_t article_id_ = 0;

    int total_ = 0;                          // the greatest box total of the article
    std::vector<const KeyedRow*> box_rows_;  // the rows of the expected boxes, box by box
    std::vector<std::size_t> box_start_;     // box k holds box_rows_[box_start_[k] ..]

    // Working space, kept from article to article so that small articles allocate nothing.
    std::vector<std::uint32_t> local_pallet_;  // by pallet id: its place in walk_, or kNone
    std::vector<WalkedPallet> walk_;           // the article's pallets in walk order
    std::vector<std::uint32_t> walked_of_;     // by place in box_rows_: its pallet's place in walk_
    std::vector<std::size_t> complete_;        // places in walk_ of the complete pallets
    std::vector<bool> used_;                   // by place in box_rows_: taken by a same-pallet set
    std::vector<std::size_t> box_counts_;      // see box_count_on
    std::vector<std::size_t> sets_;            // by slot in complete_: its same-pallet sets
    Buckets pool_;                             // places in box_rows_
    Buckets by_box_;
    Buckets by_label_;
    std::vector<std::size_t> missing_;
    std::vector<const StockEntry*> in_stock_;
    std::vector<std::uint32_t> local_label_;  // by box id: its place in label_ids_, or kNone
    std::vector<std::uint32_t> label_ids_;    // box ids in order of first appearance
    std::vector<std::size_t> label_of_;
    const std::uint32_t empty_pallet_;  // the pallet id of the empty pallet, or kNone
    WorkListPlanner planner_;
    std::vector<PlanPallet> plan_walk_;
    std::vector<std::uint32_t> plan_rows_;  // see SplitSets::pallet_of_row
};

}  // namespace

PartEntries analyze_parts(const Table& main_table, const StockData& stock_data,
                          const ColumnMap& column_map) {
    return analyze_parts(main_table, stock_data, column_map, no_progress());
}

PartEntries analyze_parts(const Table& main_table, const StockData& stock_data,
                          const ColumnMap& column_map, Progress& progress) {
    std::vector<SkippedRow> skipped_rows;
    return analyze_parts(main_table, stock_data, column_map, progress, skipped_rows);
}

namespace {

PartEntries match_articles(const Table& main_table, const StockData& stock_data,
                           const ColumnMap& column_map, Progress& progress,
                           std::vector<SkippedRow>& skipped_rows, WorkLists* work_lists) {
    const MatchColumns columns{column_of(main_table, column_map, "pallet"),
                               column_of(main_table, column_map, "artikelnr"),
                               column_of(main_table, column_map, "rma_box")};
    ArticleGroups groups = group_by_article(main_table, columns, progress);
    const StockBoxes stock(stock_data, groups.articles);

    EntryStores stores;
    stores.pallets = groups.first_pallet_cells;
    stores.boxes = std::move(groups.boxes);
    std::vector<PartEntries::Ids> entries;
    // Every row gives at most one entry and every stock box at most one box to fetch, so the
    // vector never grows: growing would hold the entries twice for a moment.
    entries.reserve(main_table.row_count() + stock_data.size());
    // The lines grow as they come, far fewer than the rows, and are cut to size at the end: the
    // report that follows holds its peak while they are kept.
    if (work_lists)
        *work_lists = {};
    ArticleMatcher matcher(groups, stock, stores, entries, work_lists);
    SkippedRows skipped(main_table, columns, skipped_rows);
    std::vector<BoxedRow> rows;
    constexpr std::size_t kArticlesPerProgress = 1024;
    for (std::size_t g = 0; g < groups.group_count(); ++g) {
        if (g % kArticlesPerProgress == 0)
            report_progress(progress, g, groups.group_count());
        rows.clear();
        const std::string_view article = groups.articles.text(g);
        for (std::size_t i = groups.start[g]; i < groups.start[g + 1]; ++i) {
            const KeyedRow& row = groups.rows[i];
            if (row.box == kNoBox || !groups.labels[row.box].valid) {
                skipped.add_invalid(row.row, article);
                continue;
            }
            rows.push_back({&row, &groups.labels[row.box]});
        }
        skipped.add_unused(article, rows);
        matcher.match(g, rows);
    }
    report_progress(progress, groups.group_count(), groups.group_count());
    skipped.finish();
    if (work_lists) {
        work_lists->moves.shrink_to_fit();
        work_lists->from_stock.shrink_to_fit();
    }
    return {std::move(entries),
            std::move(stores.pallets),
            std::move(groups.articles).release(),
            std::move(stores.boxes).release(),
            std::move(stores.notes).release(),
            std::move(stores.locations)};
}

}  // namespace

PartEntries analyze_parts(const Table& main_table, const StockData& stock_data,
                          const ColumnMap& column_map, Progress& progress,
                          std::vector<SkippedRow>& skipped_rows) {
    return match_articles(main_table, stock_data, column_map, progress, skipped_rows, nullptr);
}

PartEntries analyze_parts(const Table& main_table, const StockData& stock_data,
                          const ColumnMap& column_map, Progress& progress,
                          std::vector<SkippedRow>& skipped_rows, WorkLists& work_lists) {
    return match_articles(main_table, stock_data, column_map, progress, skipped_rows, &work_lists);
}

}  // namespace yov
