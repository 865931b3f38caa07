#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "buckets.h"
#include "table.h"

namespace yov {

// The rows of a table grouped by article text: group g is the article articles[g], and its
// rows are rows.items[rows.start[g] ..] in sheet order. Articles ascend in text order (by
// character code, the empty text first).
struct ArticleGroups {
    std::vector<std::string> articles;
    Buckets rows;
};

// Groups the rows by the article text (normalize_artikelnr) of their cell in the given column,
// which must be a column of the table.
ArticleGroups group_by_article(const Table& table, std::size_t artikelnr_column);

}  // namespace yov
