#pragma once

#include <string>

#include "workbook/cell_value.h"

namespace yov {

// The report order of pallets: numbers by value, then date-times by value, then booleans
// (FALSE first), then texts in text order, then the empty pallet (the empty cell or the empty
// text). Negative, zero or positive as a sorts before, with or after b; zero exactly for equal
// pallets.
int compare_pallets(const CellValue& a, const CellValue& b);
// The place of a pallet's kind in that order: 0 numbers, 1 date-times, 2 booleans, 3 texts,
// 4 the empty pallet.
int pallet_kind_rank(const CellValue& pallet);

// A pallet as FindOtherParts names it: its text form, "(no pallet)" for the empty pallet.
std::string pallet_text(const CellValue& pallet);

}  // namespace yov
