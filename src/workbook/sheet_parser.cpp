/*
 * Streams a worksheet part into a Table without holding its XML in memory as a tree. parse_xml
 * drives WorksheetHandler, whose flags record which elements are open, so that text is gathered
 * only inside the value of a cell. When a cell ends, its gathered text is converted by the cell's
 * type and passed to SheetCells. Positions come from the r attributes, or are counted on from the
 * row or cell before when those are absent. After the parse, read_worksheet builds the table from
 * the collected cells.
 */
#include "sheet_parser.h"

#include <charconv>
#include <cmath>

#include "cell_reference.h"
#include "date_time.h"
#include "error.h"
#include "sheet_cells.h"
#include "string_escapes.h"
#include "xml_namespaces.h"
#include "xml_stream.h"
#include "zip_package.h"

namespace yov {

namespace {

// Days from the 1904 date system's epoch to the 1900 system's.
constexpr double kDate1904Offset = 1462.0;

// Thrown by check_root to leave the parse at the root element. It is kept apart from Error because
// read_worksheet answers it with nullopt instead of a failure.
struct NotAWorksheet {};

enum class CellType : std::uint8_t {
    number,
    shared_string,
    inline_string,
    formula_string,
    boolean,
    error,
    date
};

// A missing or unknown t attribute counts as a number. Nothing is lost by that, since add_number
// keeps a value that does not parse as text.
CellType cell_type(const char* t) {
    if (t == nullptr)
        return CellType::number;
    const std::string_view type(t);
    if (type == "s")
        return CellType::shared_string;
    if (type == "str")
        return CellType::formula_string;
    if (type == "inlineStr")
        return CellType::inline_string;
    if (type == "b")
        return CellType::boolean;
    if (type == "e")
        return CellType::error;
    if (type == "d")
        return CellType::date;
    return CellType::number;
}

std::string_view trim_ascii_space(std::string_view text) {
    const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

// Succeeds only when the number takes up the whole text: from_chars stops at the first character
// that does not fit, so "12x" is caught by the end check. Empty text, leading spaces and a plus
// sign fail as well, which is why callers with cell text trim it first.
template <typename T>
bool parse_whole(std::string_view text, T& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

class WorksheetHandler : public XmlHandler {
  public:
    WorksheetHandler(const WorkbookContext& context, const ReaderLimits& limits,
                     const PartStream& stream, Progress& progress)
        : context_(context),
          limits_(limits),
          stream_(stream),
          progress_(progress),
          cells_(context.strings, limits, limits.text_bytes - context.strings.bytes()) {}

    SheetCells take_cells() && { return std::move(cells_); }

    void on_start(const XmlName& name, const char** attributes) override {
        // The first element is the root, whatever its name. It is checked once and starts nothing
        // else.
        if (!seen_root_) {
            seen_root_ = true;
            check_root(name);
            return;
        }
        if (!is_spreadsheet_namespace(name.ns))
            return;
        const std::string_view local = name.local;
        // Outside sheetData only merged ranges are of interest. The return also keeps the cell
        // branches below from acting on elements of the same name elsewhere in the part.
        if (!in_sheet_data_) {
            in_sheet_data_ = local == "sheetData";
            if (local == "mergeCell")
                add_merged_range(find_attribute(attributes, "ref"));
            return;
        }
        if (local == "c") {
            start_cell(attributes);
        } else if (local == "v") {
            if (in_cell_) {
                has_value_ = true;
                collecting_ = &value_;
            }
        } else if (local == "row") {
            // Counts row elements, not row numbers, so a sheet with large gaps reports at the same
            // pace: at the 4096th row element, the 8192nd and so on. A stop request surfaces here
            // as an exception that ends the parse.
            if (++rows_seen_ % kRowsPerProgress == 0)
                report_progress(progress_, stream_.bytes_read(), stream_.claimed_size());
            start_row(attributes);
        } else if (local == "is") {
            in_inline_ = in_cell_;
            has_inline_ = has_inline_ || in_cell_;
        } else if (local == "t") {
            // An inline string may be split into several runs, each with its own t. They all
            // append to one buffer, so runs "ab" and "cd" give "abcd". Text inside rPh is a
            // reading aid for the characters and not part of the cell's text.
            if (in_inline_ && phonetic_depth_ == 0)
                collecting_ = &inline_text_;
        } else if (local == "rPh") {
            ++phonetic_depth_;
        }
    }

    void on_end(const XmlName& name) override {
        if (!in_sheet_data_ || !is_spreadsheet_namespace(name.ns))
            return;
        const std::string_view local = name.local;
        if (local == "v" || local == "t") {
            collecting_ = nullptr;
        } else if (local == "c") {
            if (in_cell_)
                finish_cell();
            in_cell_ = false;
        } else if (local == "row") {
            // Uses row_ as the cells left it, so after a cell reference has moved the row, a
            // following row without r continues from there.
            next_row_ = row_ + 1;
        } else if (local == "is") {
            in_inline_ = false;
        } else if (local == "rPh") {
            --phonetic_depth_;
        } else if (local == "sheetData") {
            in_sheet_data_ = false;
        }
    }

    void on_text(std::string_view text) override {
        if (collecting_ == nullptr)
            return;
        // The parser may deliver one value in several pieces, so the limit is checked against the
        // sum, before the append lets the buffer grow.
        if (collecting_->size() + text.size() > limits_.text_bytes) {
            throw Error("A cell value is too long");
        }
        collecting_->append(text);
    }

  private:
    // Accepts a worksheet root in a spreadsheet namespace. The other known sheet kinds are matched
    // by local name alone and raise NotAWorksheet, and anything else is an Error.
    static void check_root(const XmlName& name) {
        if (name.local == "worksheet" && is_spreadsheet_namespace(name.ns))
            return;
        if (name.local == "chartsheet" || name.local == "dialogsheet" ||
            name.local == "macrosheet") {
            throw NotAWorksheet{};
        }
        throw Error("The sheet part holds no worksheet but <" + std::string(name.local) + ">");
    }

    // A range that is no pair of cell references merges nothing.
    void add_merged_range(const char* ref) {
        if (ref == nullptr)
            return;
        const std::string_view range(ref);
        const std::size_t colon = range.find(':');
        if (colon == std::string_view::npos)
            return;
        const auto first = parse_cell_reference(range.substr(0, colon));
        const auto last = parse_cell_reference(range.substr(colon + 1));
        if (first && last)
            cells_.add_merged_range(*first, *last);
    }

    std::string cell_name() const { return column_letters(column_) + std::to_string(row_ + 1); }

    // Sets the zero-based row_ for the cells that follow. With r="5" row_ becomes 4, and a next
    // row without r gets 5. Zero is refused before the subtraction, which would otherwise wrap
    // around.
    void start_row(const char** attributes) {
        if (const char* r = find_attribute(attributes, "r")) {
            std::uint64_t number = 0;
            if (!parse_whole(std::string_view(r), number) || number == 0 ||
                number > kMaxSheetRows) {
                throw Error("Invalid or out-of-range row number '" + std::string(r) +
                            "' (a worksheet has at most " + std::to_string(kMaxSheetRows) +
                            " rows)");
            }
            row_ = static_cast<std::uint32_t>(number - 1);
        } else {
            if (next_row_ >= kMaxSheetRows) {
                throw Error("The worksheet has more than " + std::to_string(kMaxSheetRows) +
                            " rows");
            }
            row_ = next_row_;
        }
        next_column_ = 0;
    }

    // Fixes the position, type and style of a cell and resets the state left by the one before.
    // Its content is not known yet, so nothing is stored until finish_cell.
    void start_cell(const char** attributes) {
        const char* reference = nullptr;
        const char* type = nullptr;
        const char* style = nullptr;
        // The attributes are a flat list of name and value pointers in turn, ended by a null name.
        // One pass picks up all three, where find_attribute would need a search for each.
        for (const char** a = attributes; *a != nullptr; a += 2) {
            const char* attribute = a[0];
            // r, t and s are the only one-letter attributes; namespaced names are longer.
            if (attribute[0] == '\0' || attribute[1] != '\0')
                continue;
            switch (attribute[0]) {
                case 'r':
                    reference = a[1];
                    break;
                case 't':
                    type = a[1];
                    break;
                case 's':
                    style = a[1];
                    break;
                default:
                    break;
            }
        }
        // A reference sets the row as well as the column, so it wins over the number of the
        // enclosing row element. Without one, the cell goes to the right of the cell before: after
        // C2 comes column index 3, which is D.
        if (reference != nullptr) {
            const auto position = parse_cell_reference(reference);
            if (!position) {
                throw Error("Invalid or out-of-range cell reference '" + std::string(reference) +
                            "' (a worksheet reaches from A1 to XFD1048576)");
            }
            row_ = position->row;
            column_ = position->column;
        } else {
            if (next_column_ >= kMaxSheetColumns) {
                throw Error("Row " + std::to_string(row_ + 1) + " has more than " +
                            std::to_string(kMaxSheetColumns) + " columns");
            }
            column_ = next_column_;
        }
        next_column_ = column_ + 1;
        type_ = cell_type(type);
        style_ = 0;
        // A style that is no whole number leaves index 0 in place and does not fail the read.
        if (style != nullptr) {
            std::size_t index = 0;
            if (parse_whole(std::string_view(style), index))
                style_ = index;
        }
        in_cell_ = true;
        has_value_ = false;
        has_inline_ = false;
        in_inline_ = false;
        value_.clear();
        inline_text_.clear();
    }

    // Stores the finished cell according to its type. An inline string with an is element is
    // stored even when its text is empty, while for the other cases a missing or empty v stores
    // nothing, so a cell that carries only a style adds no value.
    void finish_cell() {
        collecting_ = nullptr;
        if (type_ == CellType::inline_string) {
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
                    cells_.add_text(row_, column_, value_);
                }
                break;
            case CellType::error:
                cells_.add_text(row_, column_, value_);
                break;
            case CellType::date:
                // A date that cannot be read as ISO text is kept as the text it is.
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

    void add_shared_string() {
        std::uint64_t index = 0;
        if (!parse_whole(trim_ascii_space(value_), index)) {
            throw Error("Invalid shared string index '" + value_ + "' in cell " + cell_name());
        }
        // The range is checked while the index is still 64 bits wide, so that the cast below
        // cannot turn a huge index into a small valid one.
        if (index >= context_.strings.size()) {
            throw Error("Shared string index " + std::to_string(index) + " in cell " + cell_name() +
                        " is out of range (the workbook has " +
                        std::to_string(context_.strings.size()) + " shared strings)");
        }
        cells_.add_shared_string(row_, column_, static_cast<std::uint32_t>(index));
    }

    // A value that is no finite number is kept as the text it is.
    void add_number() {
        double number = 0.0;
        if (!parse_whole(trim_ascii_space(value_), number) || !std::isfinite(number)) {
            cells_.add_text(row_, column_, value_);
            return;
        }
        // Only the cell's style tells a date from a plain number. Negative numbers stay numbers
        // even under a date style.
        if (context_.date_styles.is_date(style_) && number >= 0.0) {
            // A serial below 1 is a time of day in either date system.
            const double serial =
                context_.date1904 && number >= 1.0 ? number + kDate1904Offset : number;
            // In a 1904 workbook 1 becomes 1463, while 0.5 stays 0.5 and means noon. A serial at
            // or past the limit falls through and is stored as the number in the file, without the
            // offset.
            if (serial < kLastDateTimeSerial) {
                cells_.add_datetime(row_, column_, serial);
                return;
            }
        }
        cells_.add_number(row_, column_, number);
    }

    static constexpr std::uint64_t kRowsPerProgress = 4096;

    // These are references, so the context, limits, stream and progress must outlive the handler.
    const WorkbookContext& context_;
    const ReaderLimits& limits_;
    const PartStream& stream_;
    Progress& progress_;
    SheetCells cells_;

    bool seen_root_ = false;
    bool in_sheet_data_ = false;
    std::uint32_t row_ = 0;
    // Zero-based row for a row element without r.
    std::uint32_t next_row_ = 0;
    std::uint64_t rows_seen_ = 0;

    std::uint32_t column_ = 0;
    std::uint32_t next_column_ = 0;

    bool in_cell_ = false;
    CellType type_ = CellType::number;
    std::size_t style_ = 0;
    bool has_value_ = false;
    bool has_inline_ = false;
    bool in_inline_ = false;
    // A depth and not a flag, so that text is collected again only after the outermost rPh has
    // closed.
    int phonetic_depth_ = 0;
    std::string value_;
    std::string inline_text_;
    // Points to value_ or inline_text_ while their text is being read. Null means that on_text
    // drops what it gets.
    std::string* collecting_ = nullptr;
};

}  // namespace

// The table is built only after the whole part is parsed, because merged ranges follow the cells
// in a worksheet. Only NotAWorksheet is caught, so Error and Stopped reach the caller. The last
// report gives the bytes read as the total too, so progress ends complete even if the claimed size
// was off.
std::optional<Table> read_worksheet(ZipPackage& package, const std::string& part,
                                    const std::string& sheet_name, const WorkbookContext& context,
                                    Progress& progress) {
    const ReaderLimits& limits = package.limits();
    PartStream stream = package.open_part(part, limits.streamed_part_bytes);
    WorksheetHandler handler(context, limits, stream, progress);
    try {
        parse_xml(stream, handler, limits.xml_depth);
    } catch (const NotAWorksheet&) {
        return std::nullopt;
    }
    Table table = std::move(handler).take_cells().build(sheet_name);
    report_progress(progress, stream.bytes_read(), stream.bytes_read());
    return table;
}

}  // namespace yov
