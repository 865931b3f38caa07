/*
 * Holds the fixed rules for showing an entry: when a pallet counts as empty, how statuses and
 * colors are spelled, and which color a status gets. Each rule depends on its arguments alone, so
 * the order of calls does not matter.
 */
#include "analysis/part_entry.h"

#include <utility>

namespace yov {

// A text of blanks is not empty here, as nothing is trimmed. The kind is tested before the text is
// read.
bool is_empty_pallet(CellView pallet) {
    return pallet.is_empty() || (pallet.is_text() && pallet.as_text().empty());
}

std::string_view to_text(StatusValue status) {
    switch (status) {
        case StatusValue::SINGLE_PART:
            return "SINGLE_PART";
        case StatusValue::COMPLETE_SET:
            return "COMPLETE_SET";
        case StatusValue::COMPLETE_SET_SPLIT_PALLETS:
            return "COMPLETE_SET_SPLIT_PALLETS";
        case StatusValue::COMPLETABLE_WITH_STOCK:
            return "COMPLETABLE_WITH_STOCK";
        case StatusValue::NEEDED_FROM_STOCK:
            return "NEEDED_FROM_STOCK";
        case StatusValue::INCOMPLETE_SET:
            return "INCOMPLETE_SET";
    }
    // Reached only by a value outside the listed statuses, which gives an empty text.
    return {};
}

std::string_view to_text(ColorValue color) {
    switch (color) {
        case ColorValue::GREEN:
            return "GREEN";
        case ColorValue::YELLOW:
            return "YELLOW";
        case ColorValue::ORANGE:
            return "ORANGE";
        case ColorValue::RED:
            return "RED";
        case ColorValue::WHITE:
            return "WHITE";
    }
    return {};
}

// Both stock statuses share orange, so the color alone does not tell an inventory box from one to
// fetch.
ColorValue color_of(StatusValue status) {
    switch (status) {
        case StatusValue::SINGLE_PART:
            return ColorValue::WHITE;
        case StatusValue::COMPLETE_SET:
            return ColorValue::GREEN;
        case StatusValue::COMPLETE_SET_SPLIT_PALLETS:
            return ColorValue::YELLOW;
        case StatusValue::COMPLETABLE_WITH_STOCK:
        case StatusValue::NEEDED_FROM_STOCK:
            return ColorValue::ORANGE;
        case StatusValue::INCOMPLETE_SET:
            return ColorValue::RED;
    }
    return ColorValue::RED;
}

// The optional fields start as none; a caller with a note or location sets it on the result.
PartFields make_entry(CellValue pallet, std::string artikelnr, std::string rma_box,
                      StatusValue status) {
    return PartFields{std::move(pallet), std::move(artikelnr), std::move(rma_box), status,
                      std::nullopt,      std::nullopt};
}

}  // namespace yov
