#include "article_groups.h"

#include <algorithm>
#include <bit>
#include <compare>
#include <string>
#include <string_view>

#include "analysis/parallel_sort.h"
#include "analysis/part_entry.h"
#include "analysis/rma_box.h"
#include "id_table.h"
#include "workbook/text_form.h"

namespace yov {

namespace {

// True when two equal cells also look alike: equal numbers may still differ in the sign of
// zero.
bool indistinguishable(CellView a, CellView b) {
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
        case CellKind::number:
            return std::bit_cast<std::uint64_t>(a.as_number()) ==
                   std::bit_cast<std::uint64_t>(b.as_number());
        case CellKind::datetime:
            return std::bit_cast<std::uint64_t>(a.as_datetime_serial()) ==
                   std::bit_cast<std::uint64_t>(b.as_datetime_serial());
        default:
            return true;
    }
}

// Every pallet cell that shows nothing is this one empty cell, so that the pallet walk keys them
// as one pallet and the entries carry them alike.
constexpr CellView kEmptyPallet;

// Pallet cells numbered by value, each id remembering the first cell that had it.
class PalletIds {
  public:
    explicit PalletIds(std::vector<CellValue>& first) : first_(first) {}

    // The id of the cell's pallet, and whether the cell differs in form from its first cell.
    std::pair<std::uint32_t, bool> intern(CellView cell) {
        const auto [id, added] =
            table_.find_or_add(spread_hash(CellValueHash{}(cell)),
                               [&](std::uint32_t i) { return CellView(first_[i]) == cell; });
        if (added) {
            first_.push_back(cell.value());
            return {id, false};
        }
        return {id, !indistinguishable(first_[id], cell)};
    }

  private:
    IdTable table_;
    std::vector<CellValue>& first_;
};

// A row on its way into its group: its article text with the prefix that most comparisons
// need, and its other keys.
struct SortRow {
    TextPrefix prefix;
    const char* text;
    std::uint32_t size;
    KeyedRow keyed;

    std::string_view article() const { return {text, size}; }
};

// By article text (by character code, a text that begins another first), then by row.
bool before(const SortRow& a, const SortRow& b) {
    if (text_before(a.prefix, a.article(), b.prefix, b.article()))
        return true;
    if (text_before(b.prefix, b.article(), a.prefix, a.article()))
        return false;
    return a.keyed.row < b.keyed.row;
}

bool same_article(const SortRow& a, const SortRow& b) {
    return a.prefix == b.prefix && a.size == b.size && (a.size <= 16 || a.article() == b.article());
}

}  // namespace

ArticleGroups group_by_article(const Table& table, const MatchColumns& columns,
                               const Progress& progress) {
    const std::size_t row_count = table.row_count();
    ArticleGroups groups;
    groups.table = &table;
    groups.pallet_column = columns.pallet;

    // Article cells that are not texts need their text form made; it is kept here, in a
    // vector that never grows, so that the rows may point into it.
    std::size_t made_texts = 0;
    for (std::size_t r = 0; r < row_count; ++r)
        made_texts += table.at(r, columns.artikelnr).is_text() ? 0 : 1;
    std::vector<std::string> made;
    made.reserve(made_texts);

    // One pass in sheet order takes each row's keys; the small box and pallet tables stay in
    // cache while the table streams past.
    std::vector<SortRow> sorted;
    sorted.reserve(row_count);
    PalletIds pallets(groups.first_pallet_cells);
    constexpr std::size_t kRowsPerStopCheck = 16384;
    for (std::size_t r = 0; r < row_count; ++r) {
        if (r % kRowsPerStopCheck == 0)
            check_stop(progress);
        const CellView article_cell = table.at(r, columns.artikelnr);
        std::string_view article;
        if (article_cell.is_text()) {
            article = trim(article_cell.as_text());
        } else {
            made.push_back(normalize_artikelnr(article_cell));
            article = made.back();
        }
        const CellView box_cell = table.at(r, columns.rma_box);
        std::uint32_t box = kNoBox;
        if (box_cell.is_text()) {
            const std::string_view text = trim(box_cell.as_text());
            box = groups.boxes.intern(text);
            if (box == groups.labels.size()) {
                const auto numbers = parse_rma_box(text);
                groups.labels.push_back(numbers ? BoxLabel{true, is_canonical_box(text),
                                                           numbers->current, numbers->total}
                                                : BoxLabel{false, false, 0, 0});
            }
        }
        const CellView pallet_cell = table.at(r, columns.pallet);
        const auto [pallet, own_cell] =
            pallets.intern(is_empty_pallet(pallet_cell) ? kEmptyPallet : pallet_cell);
        sorted.push_back(SortRow{text_prefix(article), article.data(),
                                 static_cast<std::uint32_t>(article.size()),
                                 KeyedRow{static_cast<std::uint32_t>(r), box, pallet, own_cell}});
    }

    // Sorting the rows themselves, rather than hashing their articles, keeps every access in
    // order: the prefixes settle nearly every comparison without leaving the array.
    parallel_sort(
        sorted, [](const SortRow& a, const SortRow& b) { return before(a, b); }, progress);

    groups.rows.reserve(row_count);
    for (std::size_t i = 0; i < row_count; ++i) {
        if (i % kRowsPerStopCheck == 0)
            check_stop(progress);
        if (i == 0 || !same_article(sorted[i - 1], sorted[i])) {
            groups.articles.push_back(sorted[i].article());
            groups.start.push_back(i);
        }
        groups.rows.push_back(sorted[i].keyed);
    }
    groups.start.push_back(row_count);
    return groups;
}

}  // namespace yov
