/*
 * Explains in words why a row's box label cannot be used, and tallies such reasons. One check
 * looks at a cell alone; the other compares an already parsed label with the largest total of its
 * article. Both give no value when they find nothing to object to, and the first failed test
 * decides the reason.
 */
#include "analysis/skipped_rows.h"

#include <string_view>
#include <unordered_map>
#include <utility>

#include "workbook/text_form.h"

namespace yov {

std::optional<std::string> invalid_label_reason(CellView box_cell) {
    switch (box_cell.kind()) {
        case CellKind::empty:
            return "No RMA box";
        case CellKind::number:
            return "RMA box is a number, not a label";
        case CellKind::datetime:
            return "RMA box is a date, not a label";
        case CellKind::boolean:
            return "RMA box is TRUE or FALSE, not a label";
        case CellKind::text:
            break;
    }
    const std::string_view box = trim(box_cell.as_text());
    if (box.empty())
        return "No RMA box";
    const std::size_t slash = box.find('/');
    // Exactly one slash is allowed: "2/3" goes on, while "23" and "2/3/4" stop here.
    if (slash == std::string_view::npos || box.find('/', slash + 1) != std::string_view::npos)
        return "Not a label current/total";
    const auto current = read_whole_number(box.substr(0, slash));
    const auto total = read_whole_number(box.substr(slash + 1));
    if (!current || !total)
        return "Not a label current/total";
    // Passing this also proves the total is at least 1, so only its upper limit remains to be
    // tested. "0/3" and "4/3" both fail.
    if (*current < 1 || *current > *total)
        return "Current box outside 1 to the total";
    if (*total > kMaxBoxTotal)
        return "Box total above " + std::to_string(kMaxBoxTotal);
    return std::nullopt;
}

std::optional<std::string> unused_label_reason(RmaBoxNumbers numbers, bool canonical,
                                               int largest_total) {
    if (largest_total <= 1)
        return std::nullopt;
    // A low total is reported before a deviating spelling, so a label with both faults gets this
    // reason.
    if (numbers.total < largest_total)
        return "Total below the article's largest total (" + std::to_string(largest_total) + ")";
    if (!canonical)
        return "Written differently from " + canonical_box(numbers.current, numbers.total);
    return std::nullopt;
}

std::string reason_counts(const std::vector<SkippedRow>& rows) {
    std::vector<std::pair<std::string_view, std::size_t>> counts;
    std::unordered_map<std::string_view, std::size_t> slot;
    for (const SkippedRow& r : rows) {
        // The map gives each reason's index in counts, which keeps the order of first appearance:
        // reasons A, B, A give "A: 2; B: 1". The views borrow from rows, which outlives both
        // containers.
        const auto [it, added] = slot.try_emplace(r.Reason, counts.size());
        if (added)
            counts.emplace_back(r.Reason, 0);
        ++counts[it->second].second;
    }
    std::string text;
    for (const auto& [reason, count] : counts) {
        if (!text.empty())
            text += "; ";
        text.append(reason).append(": ").append(std::to_string(count));
    }
    return text;
}

}  // namespace yov
