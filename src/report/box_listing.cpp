#include "box_listing.h"

#include <algorithm>

namespace yov {

std::string box_listing(std::vector<std::pair<std::string, std::string>> pairs) {
    // Pairs in text order of (box, value) give the groups and each group's values in order.
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    std::string out;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const bool new_group = i == 0 || pairs[i].first != pairs[i - 1].first;
        if (new_group) {
            if (i != 0) {
                out += "; ";
            }
            out += pairs[i].first;
            out += ": ";
        } else {
            out += ", ";
        }
        out += pairs[i].second;
    }
    return out;
}

}  // namespace yov
