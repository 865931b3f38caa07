#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "analysis/part_entries.h"
#include "analysis/skipped_rows.h"
#include "workbook/progress.h"

namespace yov {

// One row of the PalletView sheet: the entry it shows, by its place and with its ids, and the
// group of rows whose FindOtherParts text it shows (0 for none). The ids are copied in report
// order, so that the passes over the rows read them in order rather than all over the entries.
struct ReportRow {
    PartEntries::Ids ids;
    std::uint32_t entry;
    std::uint32_t other_parts;
};

// The rows of the PalletView sheet, all entries but NEEDED_FROM_STOCK ones, in report order
// (stable by pallet, article text, sort number), with their helper columns. Refers to the
// entries, which must outlive it. Rows of one pallet and article share one FindOtherParts
// text, made when a row of the group asks for it and kept by the asking thread until a row of
// another group does. Threads may read it side by side. It also holds the rows of the main
// table that the report leaves out, for the sheet that lists them.
class ReportRows {
  public:
    explicit ReportRows(const PartEntries& entries);
    // Reports the entries gone through to progress; throws Stopped when a stop is requested.
    ReportRows(const PartEntries& entries, const std::vector<SkippedRow>& skipped_rows,
               Progress& progress = no_progress());

    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    const PartEntries& entries() const { return *entries_; }
    part_entry entry(std::size_t i) const { return entries_->view(rows_[i].ids); }
    // The place of row i's entry among the entries.
    std::size_t entry_index(std::size_t i) const { return rows_[i].entry; }
    // The left-out rows of the main table, in sheet order.
    const std::vector<SkippedRow>& skipped() const { return *skipped_; }

    // Where the article's missing boxes lie in the stock pile, for COMPLETABLE_WITH_STOCK rows.
    const std::string& get_from_stock(std::size_t i) const;
    // Which other pallets hold the other boxes of the set, for YELLOW rows; valid until the
    // calling thread asks for the text of a row of another group.
    const std::string& find_other_parts(std::size_t i) const;
    // The missing note of a RED row.
    std::string_view problem_info(std::size_t i) const;

    // Where a box of an article lies, by ids among the entries': its article, box and pallet,
    // and the box total when the box is canonical (else 0).
    struct BoxRef {
        std::uint32_t article;
        std::uint32_t box;
        std::uint32_t pallet;
        std::int32_t total;
    };

    // How far the build is; known only where the rows are built.
    class Build;

  private:
    void build_box_index(const Build& build);
    void number_groups(const Build& build);
    std::string other_parts_of_group(std::size_t begin, std::size_t end) const;
    // The range of boxes_ that holds the boxes of the article.
    std::pair<std::size_t, std::size_t> article_range(std::uint32_t article) const;
    // The text a pallet shows in FindOtherParts.
    std::string_view pallet_shown(std::uint32_t pallet) const;

    const PartEntries* entries_;
    std::vector<ReportRow> rows_;
    const std::vector<SkippedRow>* skipped_;
    // By pallet id: its place in report order, the same for equal pallets.
    std::vector<std::uint32_t> pallet_rank_;
    // By box id: the box total read from its text (see box_total_of), 0 for none.
    std::vector<std::int32_t> box_total_;
    // By pallet id, for pallets that do not show as their own text, once FindOtherParts needs
    // them: the text they show there.
    std::vector<std::string> pallet_texts_;
    // Stock listing per article (by id) that has COMPLETABLE_WITH_STOCK rows and stock boxes.
    std::unordered_map<std::uint32_t, std::string> stock_listings_;
    // Boxes of the articles with YELLOW entries, by (article, box text, pallet text), one per
    // distinct pallet value: where each box of such an article lies.
    std::vector<BoxRef> boxes_;
    // By article id: its boxes are boxes_[box_start_[article] .. box_start_[article + 1]); empty
    // when no article has YELLOW entries.
    std::vector<std::size_t> box_start_;
    // The rows of one pallet and article that hold a YELLOW row, as [begin, end) of rows_:
    // group g of the rows is groups_[g - 1].
    std::vector<std::pair<std::uint32_t, std::uint32_t>> groups_;
    // Tells these rows' FindOtherParts texts apart from those of other rows a thread has read.
    std::uint64_t id_;
};

}  // namespace yov
