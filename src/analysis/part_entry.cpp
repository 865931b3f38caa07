#include "part_entry.h"

#include <utility>

namespace yov {

bool is_empty_pallet(const CellValue& pallet) {
    return pallet.is_empty() || (pallet.is_text() && pallet.as_text().empty());
}

std::string_view to_text(status_value status) {
    switch (status) {
        case status_value::SINGLE_PART:
            return "SINGLE_PART";
        case status_value::COMPLETE_SET:
            return "COMPLETE_SET";
        case status_value::COMPLETE_SET_SPLIT_PALLETS:
            return "COMPLETE_SET_SPLIT_PALLETS";
        case status_value::COMPLETABLE_WITH_STOCK:
            return "COMPLETABLE_WITH_STOCK";
        case status_value::NEEDED_FROM_STOCK:
            return "NEEDED_FROM_STOCK";
        case status_value::INCOMPLETE_SET:
            return "INCOMPLETE_SET";
    }
    return {};
}

std::string_view to_text(color_code color) {
    switch (color) {
        case color_code::GREEN:
            return "GREEN";
        case color_code::YELLOW:
            return "YELLOW";
        case color_code::ORANGE:
            return "ORANGE";
        case color_code::RED:
            return "RED";
        case color_code::WHITE:
            return "WHITE";
    }
    return {};
}

color_code color_of(status_value status) {
    switch (status) {
        case status_value::SINGLE_PART:
            return color_code::WHITE;
        case status_value::COMPLETE_SET:
            return color_code::GREEN;
        case status_value::COMPLETE_SET_SPLIT_PALLETS:
            return color_code::YELLOW;
        case status_value::COMPLETABLE_WITH_STOCK:
        case status_value::NEEDED_FROM_STOCK:
            return color_code::ORANGE;
        case status_value::INCOMPLETE_SET:
            return color_code::RED;
    }
    return color_code::RED;
}

part_entry make_entry(CellValue pallet, std::string artikelnr, std::string rma_box,
                      status_value status) {
    return part_entry{
        std::move(pallet), std::move(artikelnr), std::move(rma_box), status, color_of(status),
        nullptr,           std::nullopt};
}

}  // namespace yov
