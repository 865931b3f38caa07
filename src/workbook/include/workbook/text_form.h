#pragma once

#include <string>
#include <string_view>

#include "workbook/cell_value.h"
#include "workbook/cell_view.h"

namespace yov {

// The one text rendering of a cell value that headers, printed lines and article, box and
// location texts share. Empty: the empty text. Numbers: integral values below 2^53 as plain
// digits, others as the shortest decimal that reads back as the same double. Booleans: TRUE or
// FALSE. Date-times: format_datetime.
std::string text_form(CellView value);

// The number part of text_form.
std::string format_number(double value);

// The text without leading and trailing Unicode White_Space characters (no-break space
// included). The text is UTF-8; invalid sequences are kept as they are.
std::string_view trim(std::string_view text);

// trim(text_form(value)).
std::string trimmed_text(CellView value);

// The article text of an article cell: the empty text for an empty cell, else its trimmed text.
std::string normalize_artikelnr(CellView value);

}  // namespace yov
