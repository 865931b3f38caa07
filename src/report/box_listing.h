#pragma once

#include <string>
#include <utility>
#include <vector>

namespace yov {

// "2/3: P4; 3/3: P2, P7" for pairs of (box text, value): groups by box in text order, each
// group's distinct values in text order, groups joined by "; ", values by ", ".
std::string box_listing(std::vector<std::pair<std::string, std::string>> pairs);

}  // namespace yov
