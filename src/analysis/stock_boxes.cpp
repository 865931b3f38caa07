/*
 * Builds a sorted array of stock boxes once and answers lookups in it by binary search. The
 * constructor sorts the boxes by article text, walks them alongside the sorted articles to swap
 * texts for ids, then sorts again by number. The entries are pointers into the stock data, which
 * must outlive this object.
 */
#include "stock_boxes.h"

#include <algorithm>
#include <string_view>
#include <tuple>

#include "analysis/rma_box.h"

namespace yov {

namespace {

// The total comes before the current box, the reverse of find's parameters; sorting and searching
// must share this order.
auto order_key(std::uint32_t article, int total, int current) {
    return std::tuple(article, total, current);
}

}  // namespace

StockBoxes::StockBoxes(const StockData& stock_data, const SortedTexts& articles) {
    // The stock boxes in text order of their article, to be joined with the articles, which
    // are in that order too: one walk along both instead of a search per box.
    struct Named {
        TextPrefix prefix;
        std::string_view article;
        Box box;
    };
    std::vector<Named> named;
    named.reserve(stock_data.size());
    for (const auto& [key, entry] : stock_data) {
        if (!is_canonical_box(key.box))
            continue;
        const auto numbers = parse_rma_box(key.box);
        // The article id 0 is a placeholder until the walk below sets it.
        named.push_back({text_prefix(key.article), key.article,
                         Box{0, numbers->total, numbers->current, &entry}});
    }
    std::sort(named.begin(), named.end(), [](const Named& a, const Named& b) {
        return text_before(a.prefix, a.article, b.prefix, b.article);
    });

    boxes_.reserve(named.size());
    std::uint32_t article = 0;
    for (const Named& n : named) {
        // The position stays put after a match, because several boxes can belong to one article.
        while (article < articles.size() && articles.text(article) < n.article)
            ++article;
        if (article == articles.size())
            break;
        if (articles.text(article) != n.article)
            continue;
        boxes_.push_back(n.box);
        boxes_.back().article = article;
    }
    // The first sort left boxes of the same article in no set order, which the binary search in
    // find cannot use.
    std::sort(boxes_.begin(), boxes_.end(), [](const Box& a, const Box& b) {
        return order_key(a.article, a.total, a.current) < order_key(b.article, b.total, b.current);
    });
}

const StockEntry* StockBoxes::find(std::uint32_t article, int current, int total) const {
    const auto wanted = order_key(article, total, current);
    const auto it = std::lower_bound(
        boxes_.begin(), boxes_.end(), wanted,
        [](const Box& b, auto w) { return order_key(b.article, b.total, b.current) < w; });
    if (it == boxes_.end() || order_key(it->article, it->total, it->current) != wanted)
        return nullptr;
    return it->entry;
}

}  // namespace yov
