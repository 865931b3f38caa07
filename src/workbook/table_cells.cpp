/*
 * Fills and compares the compact cell slots. Appending goes through push_back, which stores plain
 * values in place and hands texts to push_text. Long texts are recorded as offsets into texts_, so
 * they stay valid when that string reallocates.
 */
#include "workbook/table_cells.h"

#include <algorithm>
#include <cstring>

namespace yov {

TableCells::TableCells(std::initializer_list<CellValue> cells) {
    slots_.reserve(cells.size());
    for (const CellValue& cell : cells)
        push_back(cell);
}

void TableCells::push_back(CellView cell) {
    switch (cell.kind()) {
        case CellKind::empty:
            slots_.emplace_back();
            return;
        case CellKind::number:
            slots_.push_back(Slot::number(cell.as_number()));
            return;
        case CellKind::datetime:
            slots_.push_back(Slot::datetime(cell.as_datetime_serial()));
            return;
        case CellKind::boolean:
            slots_.push_back(Slot::boolean(cell.as_boolean()));
            return;
        case CellKind::text:
            push_text(cell.as_text());
            return;
    }
}

void TableCells::push_text(std::string_view text) {
    // A 12-byte text still fits in the slot; one of 13 bytes goes to texts_.
    if (text.size() <= Slot::kInSlotBytes) {
        slots_.push_back(Slot::in_slot_text(text));
        return;
    }
    // The offset is the size before the append, so the slot must be made first.
    slots_.push_back(Slot::text(texts_.size(), text.size(), Arena::own));
    texts_.append(text);
}

void TableCells::move_cells(std::size_t from, std::size_t to, std::size_t count) {
    if (count > 0)
        std::memmove(slots_.data() + to, slots_.data() + from, count * sizeof(Slot));
}

// Compares cell views, not slots, so equal texts can match across different arenas.
bool operator==(const TableCells& a, const TableCells& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace yov
