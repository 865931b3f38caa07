#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cell_value.h"
#include "part_entry.h"

namespace yov {

// One row of the PalletView sheet.
struct report_row {
    CellValue Pallet;
    std::string Artikelnr;
    std::string RMABox;
    color_code ColorCode;
    status_value Status;
    std::string GetFromStock;
    std::string FindOtherParts;
    std::string ProblemInfo;
};

// "2/3: P4; 3/3: P2, P7" for pairs of (box text, value): groups by box in text order, each
// group's distinct values in text order.
std::string box_listing(std::vector<std::pair<std::string, std::string>> pairs);

// The report rows of all entries but NEEDED_FROM_STOCK ones, with their helper columns, in
// report order (stable sort by pallet, article text, sort number).
std::vector<report_row> build_report_rows(const std::vector<part_entry>& entries);

}  // namespace yov
