/*
 * Defines the order of pallets in the report and the text that names them. Pallets of different
 * kinds compare by the rank of their kind, those of one kind by value. An empty text counts as the
 * empty pallet throughout, so kind checks go through pallet_kind rather than the cell's own kind.
 */
#include "pallet_order.h"

#include "analysis/part_entry.h"
#include "workbook/text_form.h"

namespace yov {

namespace {

// The sort keys in report_rows.cpp switch on these numbers and take 3 for text, so a change here
// must be made there too.
int kind_rank_of(CellValue::Kind kind) {
    switch (kind) {
        case CellValue::Kind::number:
            return 0;
        case CellValue::Kind::datetime:
            return 1;
        case CellValue::Kind::boolean:
            return 2;
        case CellValue::Kind::text:
            return 3;
        case CellValue::Kind::empty:
            return 4;
    }
    return 4;
}

template <typename T>
int three_way(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The kind a pallet sorts as: the empty text is the empty pallet.
CellValue::Kind pallet_kind(const CellValue& pallet) {
    return is_empty_pallet(pallet) ? CellValue::Kind::empty : pallet.kind();
}

}  // namespace

int pallet_kind_rank(const CellValue& pallet) {
    return kind_rank_of(pallet_kind(pallet));
}

int compare_pallets(const CellValue& a, const CellValue& b) {
    if (pallet_kind(a) != pallet_kind(b)) {
        return three_way(pallet_kind_rank(a), pallet_kind_rank(b));
    }
    // Must come before the switch: an empty cell and an empty text are equal here although their
    // own kinds differ, and the switch looks only at the kind of a.
    if (pallet_kind(a) == CellValue::Kind::empty) {
        return 0;
    }
    switch (a.kind()) {
        case CellValue::Kind::number:
            return three_way(a.as_number(), b.as_number());
        case CellValue::Kind::datetime:
            return three_way(a.as_datetime_serial(), b.as_datetime_serial());
        case CellValue::Kind::boolean:
            return three_way(a.as_boolean(), b.as_boolean());
        case CellValue::Kind::text:
            // Only the sign of compare is defined, so three_way turns it into -1, 0 or 1 like the
            // other cases.
            return three_way(a.as_text().compare(b.as_text()), 0);
        case CellValue::Kind::empty:
            return 0;
    }
    return 0;
}

std::string pallet_text(const CellValue& pallet) {
    return is_empty_pallet(pallet) ? std::string("(no pallet)") : text_form(pallet);
}

}  // namespace yov
