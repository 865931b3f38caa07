#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "workbook/cell_value.h"
#include "workbook/cell_view.h"

namespace yov {

enum class StatusValue {
    SINGLE_PART,
    COMPLETE_SET,
    COMPLETE_SET_SPLIT_PALLETS,
    COMPLETABLE_WITH_STOCK,
    NEEDED_FROM_STOCK,
    INCOMPLETE_SET,
};

enum class ColorValue { GREEN, YELLOW, ORANGE, RED, WHITE };

// The upper-case texts that reach reports and counts ("COMPLETE_SET", "GREEN", ...).
std::string_view to_text(StatusValue status);
std::string_view to_text(ColorValue color);

// The color code that follows from a status.
ColorValue color_of(StatusValue status);

// True for a pallet cell that shows nothing, no value or the empty text: all such cells are the
// one empty pallet.
bool is_empty_pallet(CellView pallet);

// One result of the analysis as it reads: an inventory row that set matching reports, or a box
// to fetch from the stock pile. It refers to the texts and values of the entries it comes from,
// which must outlive it.
struct part_entry {
    // The row's pallet cell as read, the empty pallet as the empty cell; the text "STOCK" for
    // NEEDED_FROM_STOCK.
    const CellValue& Pallet;
    std::string_view Artikelnr;
    std::string_view RMABox;
    StatusValue Status;
    ColorValue ColorCode;
    // The missing note of an INCOMPLETE_SET entry whose article lacks boxes, else none.
    std::optional<std::string_view> Notes;
    // The stock location of a NEEDED_FROM_STOCK entry.
    std::optional<std::string_view> Location;
};

// An entry written out field by field, for lists of entries made by hand (make_entries).
struct PartFields {
    CellValue Pallet;
    std::string Artikelnr;
    std::string RMABox;
    StatusValue Status;
    std::optional<std::string> Notes;
    std::optional<std::string> Location;
};

// An entry with neither note nor location; its color code is that of its status.
PartFields make_entry(CellValue pallet, std::string artikelnr, std::string rma_box,
                      StatusValue status);

}  // namespace yov
