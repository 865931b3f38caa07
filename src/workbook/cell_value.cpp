/*
 * Hashes a cell value by combining the hash of its content with its kind, so that values differing
 * only in kind rarely share a hash.
 */
#include "workbook/cell_value.h"

#include <functional>

namespace yov {

std::size_t CellValueHash::operator()(const CellValue& value) const noexcept {
    const auto kind = static_cast<std::size_t>(value.kind());
    // Without the kind, the number 5 and the datetime serial 5 would always collide, since both
    // hash the same double.
    auto mix = [kind](std::size_t h) { return h ^ (kind * 0x9e3779b97f4a7c15ULL); };
    switch (value.kind()) {
        case CellValue::Kind::empty:
            return mix(0);
        case CellValue::Kind::number:
            // +0.0 added turns -0.0 into +0.0, which compare equal and must hash alike.
            return mix(std::hash<double>{}(value.as_number() + 0.0));
        case CellValue::Kind::text:
            return mix(std::hash<std::string>{}(value.as_text()));
        case CellValue::Kind::datetime:
            return mix(std::hash<double>{}(value.as_datetime_serial() + 0.0));
        case CellValue::Kind::boolean:
            return mix(value.as_boolean() ? 1 : 2);
    }
    return 0;
}

}  // namespace yov
