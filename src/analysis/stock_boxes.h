#pragma once

#include <cstdint>
#include <vector>

#include "sorted_texts.h"
#include "workbook/stock_index.h"

namespace yov {

// The stock pile's boxes with canonical labels, keyed by article id instead of text: the only
// boxes that set matching looks up. Stock boxes of articles that the inventory lacks are left
// out, since no lookup asks for them.
class StockBoxes {
  public:
    StockBoxes(const StockData& stock_data, const SortedTexts& articles);

    // The stock entry of box current/total of the article, or null when the pile lacks it.
    const StockEntry* find(std::uint32_t article, int current, int total) const;

  private:
    struct Box {
        std::uint32_t article;
        int total;
        int current;
        const StockEntry* entry;
    };
    std::vector<Box> boxes_;  // ascending by (article, total, current)
};

}  // namespace yov
