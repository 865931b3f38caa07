/*
 * Follows a worksheet's XML events and stores each value it recognises, with its position, in a
 * SheetCells. A cell's start fixes its position, type and style; value and text elements point
 * collecting_ at the buffer that character data goes to; the cell's end converts what was gathered
 * and adds it. Positions come from references where given and otherwise from running counters,
 * which are marked unknown when reading starts in the middle of the sheet. Merged ranges are taken
 * up outside sheetData and passed on as they are.
 */
#include "sheet_content.h"

#include <charconv>
#include <cmath>

#include "cell_reference.h"
#include "string_escapes.h"
#include "workbook/date_time.h"
#include "workbook/error.h"

namespace yov {

namespace {

// Days from the 1904 date system's epoch to the 1900 system's.
constexpr double kDate1904Offset = 1462.0;

std::string_view trim_ascii_space(std::string_view text) {
    const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

// Succeeds only if the whole text is consumed: "12abc", an empty text and an overflowing number
// all fail. std::from_chars skips no leading space, so callers trim where space is allowed. After
// "12abc" out holds 12 all the same, so it must not be used when this returns false.
template <typename T>
bool parse_whole(std::string_view text, T& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

SheetContent::SheetContent(const WorkbookContext& context, const ReaderLimits& limits)
    : context_(context),
      limits_(limits),
      cells_(context.strings, limits, limits.text_bytes - context.strings.bytes()) {}

SheetContent SheetContent::within_sheet_data(const WorkbookContext& context,
                                             const ReaderLimits& limits) {
    SheetContent content(context, limits);
    // The root element lies before the starting point, so the next element must not be tested as
    // one.
    content.seen_root_ = true;
    content.in_sheet_data_ = true;
    content.row_known_ = false;
    content.next_row_known_ = false;
    content.next_column_known_ = false;
    // Nothing is being collected yet. Once collecting_ points at a buffer inside the object, a
    // copy or move would leave it pointing into the old one.
    return content;
}

bool SheetContent::between_rows() const {
    return in_sheet_data_ && !in_cell_ && !in_inline_ && phonetic_depth_ == 0 &&
           collecting_ == nullptr;
}

void SheetContent::start(bool spreadsheet, std::string_view local,
                         const SheetAttributes& attributes) {
    if (!seen_root_) {
        seen_root_ = true;
        check_root(spreadsheet, local);
        return;
    }
    if (!spreadsheet)
        return;
    if (!in_sheet_data_) {
        in_sheet_data_ = local == "sheetData";
        // No stored cell is touched here; the range takes effect when the table is built, so its
        // place before or after the cells makes no difference.
        if (local == "mergeCell")
            add_merged_range(attributes.ref);
        return;
    }
    if (local == "c") {
        start_cell(attributes);
    } else if (local == "v") {
        if (in_cell_) {
            has_value_ = true;
            // Character data outside the collected elements, such as a formula's, finds
            // collecting_ null and is dropped.
            collecting_ = &value_;
        }
    } else if (local == "row") {
        ++rows_seen_;
        start_row(attributes.r);
    } else if (local == "is") {
        in_inline_ = in_cell_;
        // Stays set after the element closes, as finish_cell needs to know that there was one.
        has_inline_ = has_inline_ || in_cell_;
    } else if (local == "t") {
        // Runs of rich text append to the same buffer and so are joined, while text inside a
        // phonetic run is left out.
        if (in_inline_ && phonetic_depth_ == 0)
            collecting_ = &inline_text_;
    } else if (local == "rPh") {
        ++phonetic_depth_;
    }
}

void SheetContent::end(bool spreadsheet, std::string_view local) {
    if (!in_sheet_data_ || !spreadsheet)
        return;
    if (local == "v" || local == "t") {
        collecting_ = nullptr;
    } else if (local == "c") {
        if (in_cell_)
            finish_cell();
        in_cell_ = false;
    } else if (local == "row") {
        // Uses row_ as the cells left it: if a cell reference moved it to row index 6, a following
        // row without a number gets index 7.
        next_row_ = row_ + 1;
        next_row_known_ = row_known_;
    } else if (local == "is") {
        in_inline_ = false;
    } else if (local == "rPh") {
        --phonetic_depth_;
    } else if (local == "sheetData") {
        in_sheet_data_ = false;
    }
}

void SheetContent::text(std::string_view text) {
    if (collecting_ == nullptr)
        return;
    // Tested before appending, so that the buffer never grows past the limit, however many pieces
    // arrive.
    if (collecting_->size() + text.size() > limits_.text_bytes) {
        throw Error("A cell value is too long");
    }
    collecting_->append(text);
}

void SheetContent::check_root(bool spreadsheet, std::string_view local) {
    if (local == "worksheet" && spreadsheet)
        return;
    // The namespace is not tested here, so these roots are told apart from an unusable part
    // whatever namespace they are in.
    if (local == "chartsheet" || local == "dialogsheet" || local == "macrosheet")
        throw NotAWorksheet{};
    throw Error("The sheet part holds no worksheet but <" + std::string(local) + ">");
}

// A range that is no pair of cell references merges nothing.
void SheetContent::add_merged_range(std::optional<std::string_view> ref) {
    if (!ref)
        return;
    const std::string_view range = *ref;
    const std::size_t colon = range.find(':');
    if (colon == std::string_view::npos)
        return;
    const auto first = parse_cell_reference(range.substr(0, colon));
    // For "A1:C3" the colon is at 2, which gives "A1" and "C3".
    const auto last = parse_cell_reference(range.substr(colon + 1));
    if (first && last)
        cells_.add_merged_range(*first, *last);
}

std::string SheetContent::cell_name() const {
    return column_letters(column_) + std::to_string(row_ + 1);
}

void SheetContent::start_row(std::optional<std::string_view> r) {
    if (r) {
        std::uint64_t number = 0;
        // Row numbers count from 1 while row_ counts from 0, so "5" becomes 4. Zero is refused
        // because subtracting 1 from it would wrap.
        if (!parse_whole(*r, number) || number == 0 || number > kMaxSheetRows) {
            throw Error("Invalid or out-of-range row number '" + std::string(*r) +
                        "' (a worksheet has at most " + std::to_string(kMaxSheetRows) + " rows)");
        }
        row_ = static_cast<std::uint32_t>(number - 1);
    } else {
        if (next_row_ >= kMaxSheetRows) {
            throw Error("The worksheet has more than " + std::to_string(kMaxSheetRows) + " rows");
        }
        // Once set, this stays set: numbers read later do not correct the cells already placed.
        placed_by_unknown_ = placed_by_unknown_ || !next_row_known_;
        row_ = next_row_;
    }
    row_known_ = true;
    next_column_ = 0;
    next_column_known_ = true;
}

// A cell's own reference wins over the row it stands in and also moves the counters: after C5, a
// cell without a reference is D5. Without one, the cell takes the column after the previous cell.
void SheetContent::start_cell(const SheetAttributes& attributes) {
    if (attributes.r) {
        const auto position = parse_cell_reference(*attributes.r);
        if (!position) {
            throw Error("Invalid or out-of-range cell reference '" + std::string(*attributes.r) +
                        "' (a worksheet reaches from A1 to XFD1048576)");
        }
        row_ = position->row;
        column_ = position->column;
        row_known_ = true;
        next_column_known_ = true;
    } else {
        placed_by_unknown_ = placed_by_unknown_ || !row_known_ || !next_column_known_;
        if (next_column_ >= kMaxSheetColumns) {
            throw Error("Row " + std::to_string(row_ + 1) + " has more than " +
                        std::to_string(kMaxSheetColumns) + " columns");
        }
        column_ = next_column_;
    }
    next_column_ = column_ + 1;
    // A missing or unknown type is read as a number, and add_number keeps what it cannot parse as
    // text.
    type_ = CellType::number;
    if (attributes.t) {
        const std::string_view type = *attributes.t;
        if (type == "s") {
            type_ = CellType::shared_string;
        } else if (type == "str") {
            type_ = CellType::formula_string;
        } else if (type == "inlineStr") {
            type_ = CellType::inline_string;
        } else if (type == "b") {
            type_ = CellType::boolean;
        } else if (type == "e") {
            type_ = CellType::error;
        } else if (type == "d") {
            type_ = CellType::date;
        }
    }
    style_ = 0;
    if (attributes.s) {
        std::size_t index = 0;
        // Parsed into a local variable, so an index that is only partly a number leaves the style
        // at 0.
        if (parse_whole(*attributes.s, index))
            style_ = index;
    }
    in_cell_ = true;
    has_value_ = false;
    has_inline_ = false;
    in_inline_ = false;
    // The buffers are reused from cell to cell; leftovers would be joined to this cell's text.
    value_.clear();
    inline_text_.clear();
}

void SheetContent::finish_cell() {
    collecting_ = nullptr;
    if (type_ == CellType::inline_string) {
        // An inline string is stored even when its text is empty, unlike an empty value below,
        // which leaves no cell.
        if (has_inline_) {
            decode_escapes(inline_text_);
            cells_.add_text(row_, column_, inline_text_);
            return;
        }
        // Some writers put an inline string's text in <v>; it is the text all the same.
        type_ = CellType::formula_string;
    }
    if (!has_value_ || value_.empty())
        return;
    switch (type_) {
        case CellType::shared_string:
            add_shared_string();
            break;
        case CellType::inline_string:
        case CellType::formula_string:
            decode_escapes(value_);
            cells_.add_text(row_, column_, value_);
            break;
        case CellType::boolean:
            if (value_ == "1" || value_ == "true") {
                cells_.add_boolean(row_, column_, true);
            } else if (value_ == "0" || value_ == "false") {
                cells_.add_boolean(row_, column_, false);
            } else {
                // A value that is neither true nor false is kept as text rather than lost; an
                // unreadable date below is treated the same way.
                cells_.add_text(row_, column_, value_);
            }
            break;
        case CellType::error:
            cells_.add_text(row_, column_, value_);
            break;
        case CellType::date:
            if (const auto serial = serial_from_iso(value_)) {
                cells_.add_datetime(row_, column_, *serial);
            } else {
                cells_.add_text(row_, column_, value_);
            }
            break;
        case CellType::number:
            add_number();
            break;
    }
}

void SheetContent::add_shared_string() {
    std::uint64_t index = 0;
    if (!parse_whole(trim_ascii_space(value_), index)) {
        throw Error("Invalid shared string index '" + value_ + "' in cell " + cell_name());
    }
    // This is the check that SheetCells::add_shared_string requires, as the table itself does not
    // test the index. A negative index has already failed, since an unsigned parse takes no minus
    // sign.
    if (index >= context_.strings.size()) {
        throw Error("Shared string index " + std::to_string(index) + " in cell " + cell_name() +
                    " is out of range (the workbook has " +
                    std::to_string(context_.strings.size()) + " shared strings)");
    }
    cells_.add_shared_string(row_, column_, static_cast<std::uint32_t>(index));
}

// A value that is no finite number is kept as the text it is.
void SheetContent::add_number() {
    double number = 0.0;
    // The parser accepts "inf" and "nan", hence the second test; "1e999" already fails as out of
    // range.
    if (!parse_whole(trim_ascii_space(value_), number) || !std::isfinite(number)) {
        cells_.add_text(row_, column_, value_);
        return;
    }
    // Negative numbers stay plain numbers even in a date style.
    if (context_.date_styles.is_date(style_) && number >= 0.0) {
        // A serial below 1 is a time of day in either date system.
        const double serial =
            context_.date1904 && number >= 1.0 ? number + kDate1904Offset : number;
        // A serial at or past the end of the range falls through and is stored as the number read,
        // without the offset.
        if (serial < kLastDateTimeSerial) {
            cells_.add_datetime(row_, column_, serial);
            return;
        }
    }
    cells_.add_number(row_, column_, number);
}

}  // namespace yov
