#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sorted_texts.h"
#include "text_ids.h"
#include "workbook/cell_value.h"
#include "workbook/cell_view.h"
#include "workbook/progress.h"
#include "workbook/table.h"

namespace yov {

// The columns that set matching reads, as positions in the table.
struct MatchColumns {
    std::size_t pallet;
    std::size_t artikelnr;
    std::size_t rma_box;
};

// What set matching needs of a box text, worked out once per distinct text.
struct BoxLabel {
    bool valid;
    bool canonical;  // valid and written as canonical_box writes it
    int current;     // the numbers of a valid label
    int total;
};

// One row of the table with its keys as integer ids.
struct KeyedRow {
    std::uint32_t row;
    // The id of the trimmed box text among ArticleGroups::boxes, or kNoBox when the cell holds
    // no text.
    std::uint32_t box;
    // Equal pallet cells (by value; every cell that shows nothing is the empty pallet) share one
    // id, counted from 0. A sheet has far fewer rows than 31 bits count.
    std::uint32_t pallet : 31;
    // Whether the pallet cell differs in form from the first cell of its pallet id (-0 beside
    // 0), so that only its own cell shows it as read.
    std::uint32_t own_pallet_cell : 1;
};
// Twelve bytes, as the rows are sorted and kept by the million.
static_assert(sizeof(KeyedRow) == 12);

inline constexpr std::uint32_t kNoBox = TextIds::kNone;

// The rows of a table grouped by article text (normalize_artikelnr): group g is the article
// articles.text(g), and its rows are rows[start[g] .. start[g + 1]) in sheet order. Groups
// ascend in text order (by character code, the empty text first).
struct ArticleGroups {
    SortedTexts articles;
    std::vector<std::size_t> start;
    std::vector<KeyedRow> rows;
    TextIds boxes;
    std::vector<BoxLabel> labels;               // by box id
    std::vector<CellValue> first_pallet_cells;  // by pallet id
    const Table* table = nullptr;
    std::size_t pallet_column = 0;

    std::size_t group_count() const { return articles.size(); }
    std::size_t pallet_count() const { return first_pallet_cells.size(); }
    // The pallet cell of the row as entries carry it: as read, the empty pallet as the empty
    // cell. Reading the first cell of its pallet where that looks the same keeps to a few cells
    // instead of one per row.
    CellView pallet_cell(const KeyedRow& row) const {
        return row.own_pallet_cell ? table->at(row.row, pallet_column)
                                   : CellView(first_pallet_cells[row.pallet]);
    }
};

// Groups the rows by article; each row's box text and pallet cell are hashed once, into tables
// of the distinct ones. The columns must be columns of the table.
// Throws Stopped when progress asks for a stop.
ArticleGroups group_by_article(const Table& table, const MatchColumns& columns,
                               const Progress& progress);

}  // namespace yov
