#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "analysis/part_entry.h"
#include "analysis/skipped_rows.h"
#include "workbook/progress.h"

namespace yov {

// One row of the PalletView sheet: the entry it shows and the sort number of its box.
struct ReportRow {
    const part_entry* entry;
    std::int64_t sort_number;
};

// The FindOtherParts text last made, for the rows of one pallet and article, which share it.
struct OtherPartsCache {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string text;
};

// The rows of the PalletView sheet, all entries but NEEDED_FROM_STOCK ones, in report order
// (stable by pallet, article text, sort number), with their helper columns. Refers to the
// entries, which must outlive it. The helper texts are made when asked for, so that a report
// of a million rows holds no million texts; ask in row order (the writer does): rows of one
// pallet and article share one FindOtherParts text, made once. Threads may read it side by
// side when each gives find_other_parts its own cache. It also holds the rows of the main table
// that the report leaves out, for the sheet that lists them.
class ReportRows {
  public:
    explicit ReportRows(const std::vector<part_entry>& entries);
    // Reports the entries gone through to progress; throws Stopped when a stop is requested.
    ReportRows(const std::vector<part_entry>& entries, const std::vector<SkippedRow>& skipped_rows,
               Progress& progress = no_progress());

    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    const part_entry& entry(std::size_t i) const { return *rows_[i].entry; }
    // The left-out rows of the main table, in sheet order.
    const std::vector<SkippedRow>& skipped() const { return *skipped_; }

    // Where the article's missing boxes lie in the stock pile, for COMPLETABLE_WITH_STOCK rows.
    const std::string& get_from_stock(std::size_t i) const;
    // Which other pallets hold the other boxes of the set, for YELLOW rows. The first form
    // keeps the text in the object's own cache, so it is not for use from two threads.
    const std::string& find_other_parts(std::size_t i) const { return find_other_parts(i, cache_); }
    const std::string& find_other_parts(std::size_t i, OtherPartsCache& cache) const;
    // The missing note of a RED row.
    std::string_view problem_info(std::size_t i) const;

  private:
    std::string other_parts_of_group(std::size_t begin, std::size_t end) const;
    // The range of boxes_ that holds the boxes of the article.
    std::pair<std::size_t, std::size_t> article_range(std::string_view article) const;

    std::vector<ReportRow> rows_;
    const std::vector<SkippedRow>* skipped_;
    // Stock listing per article that has COMPLETABLE_WITH_STOCK rows and stock boxes.
    std::unordered_map<std::string_view, std::string> stock_listings_;
    // Entries of the articles with YELLOW entries, by (article, box, pallet text), one per
    // distinct pallet value: where each box of such an article lies.
    std::vector<const part_entry*> boxes_;
    mutable OtherPartsCache cache_;
};

}  // namespace yov
