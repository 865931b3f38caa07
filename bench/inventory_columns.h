#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "row_writer.h"

namespace yov::bench {

// The columns of a generated inventory and stock pile, named as warehouses name them.
inline const std::vector<std::string> kInventoryHeaders = {"Pallet", "Artikelnr", "RMA Box",
                                                           "Menge", "Masseinheit"};
inline const std::vector<std::string> kStockHeaders = {"Artikelnr", "RMA Box", "Locatie"};

inline std::string numbered(const char* format, std::uint32_t n) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, n);
    return buffer;
}

inline std::string box_label(std::uint32_t current, std::uint32_t total) {
    return std::to_string(current) + "/" + std::to_string(total);
}

// Every fourth pallet is numbered, the others are labelled, as mixed inventories have it.
inline void write_pallet(RowWriter& sheet, std::uint16_t column, std::uint32_t pallet) {
    if (pallet % 4 == 0) {
        sheet.number(column, 100000.0 + pallet);
    } else {
        sheet.text(column, numbered("P-%06u", pallet));
    }
}

// Three articles in ten carry a plain article number, the others a text one. Stock and
// inventory write one article alike, so that both give the same article text.
inline void write_article(RowWriter& sheet, std::uint16_t column, std::uint32_t article) {
    if (article % 10 < 3) {
        sheet.number(column, 4000000.0 + article);
    } else {
        sheet.text(column, numbered("A-%07u", article));
    }
}

}  // namespace yov::bench
