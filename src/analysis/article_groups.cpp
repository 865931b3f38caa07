#include "article_groups.h"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "text_form.h"

namespace yov {

ArticleGroups group_by_article(const Table& table, std::size_t artikelnr_column) {
    const std::size_t row_count = table.row_count();

    // Group by hashing, then order only the distinct article texts: far fewer comparisons than
    // sorting all rows when articles repeat.
    std::vector<std::string> texts;
    std::vector<std::size_t> group_of(row_count);
    {
        std::unordered_map<std::string, std::size_t> group_ids;
        for (std::size_t r = 0; r < row_count; ++r) {
            const auto [it, added] = group_ids.try_emplace(
                normalize_artikelnr(table.at(r, artikelnr_column)), group_ids.size());
            group_of[r] = it->second;
        }
        texts.resize(group_ids.size());
        while (!group_ids.empty()) {
            auto node = group_ids.extract(group_ids.begin());
            texts[node.mapped()] = std::move(node.key());
        }
    }
    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return texts[a] < texts[b]; });
    std::vector<std::size_t> rank(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        rank[order[i]] = i;

    ArticleGroups groups;
    groups.articles.reserve(order.size());
    for (const std::size_t g : order)
        groups.articles.push_back(std::move(texts[g]));
    groups.rows =
        bucket_sort(row_count, order.size(), [&](std::size_t r) { return rank[group_of[r]]; });
    return groups;
}

}  // namespace yov
