/*
 * Copies a cell out of a view into a value and back, kind by kind, and hashes cells through the
 * view, so that one hash serves values that can be turned into a view as well.
 */
#include "workbook/cell_value.h"

#include <functional>
#include <string>
#include <string_view>

namespace yov {

// The text goes into a new string, which the returned value is made from.
CellValue CellView::value() const {
    switch (kind()) {
        case Kind::empty:
            return {};
        case Kind::number:
            return CellValue::number(as_number());
        case Kind::text:
            return CellValue::text(std::string(as_text()));
        case Kind::datetime:
            return CellValue::datetime(as_datetime_serial());
        case Kind::boolean:
            return CellValue::boolean(as_boolean());
    }
    return {};
}

// Unlike value(), builds no string of its own for the text.
CellValue::operator CellView() const {
    switch (kind()) {
        case Kind::empty:
            return {};
        case Kind::number:
            return CellView::number(as_number());
        case Kind::text:
            return CellView::text(as_text());
        case Kind::datetime:
            return CellView::datetime(as_datetime_serial());
        case Kind::boolean:
            return CellView::boolean(as_boolean());
    }
    return {};
}

std::size_t CellValueHash::operator()(CellView value) const noexcept {
    const auto kind = static_cast<std::size_t>(value.kind());
    // Sets equal payloads of different kinds apart: the number 1.0 and the datetime serial 1.0
    // have the same double hash, and their kinds make the results differ.
    auto mix = [kind](std::size_t h) { return h ^ (kind * 0x9e3779b97f4a7c15ULL); };
    switch (value.kind()) {
        case CellKind::empty:
            return mix(0);
        case CellKind::number:
            // +0.0 added turns -0.0 into +0.0, which compare equal and must hash alike.
            return mix(std::hash<double>{}(value.as_number() + 0.0));
        case CellKind::text:
            return mix(std::hash<std::string_view>{}(value.as_text()));
        case CellKind::datetime:
            return mix(std::hash<double>{}(value.as_datetime_serial() + 0.0));
        case CellKind::boolean:
            // 1 and 2 keep true and false apart from each other.
            return mix(value.as_boolean() ? 1 : 2);
    }
    return 0;
}

}  // namespace yov
