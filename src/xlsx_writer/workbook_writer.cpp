#include "xlsx_writer/workbook_writer.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <exception>
#include <functional>
#include <optional>
#include <thread>

#include "parallel_deflate.h"
#include "sheet_styles.h"
#include "sheet_xml.h"
#include "workbook/error.h"
#include "xlsx_parts.h"
#include "xlsx_styles.h"
#include "zip_writer.h"

namespace yov {

namespace {

// Sheet XML is given on in pieces of about this size.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
constexpr std::size_t kRowsPerProgress = 4096;
// Rows a slice's maker writes between two looks for a stop: a few hundred kilobytes of XML.
constexpr std::size_t kRowsPerStopCheck = 1024;
// The rows of a slice, written and compressed on one thread, take at most about this many
// bytes of XML by the bound of each row, which is about twice what they take. Every piece in
// flight holds its slice's text until the piece before it is made, so the slices are kept to
// about one part of the compressor's each.
constexpr std::uint64_t kSliceBoundBytes = std::uint64_t{1} << 20;
constexpr std::size_t kMostSliceRows = 65536;
// Bytes of XML a cell or row adds beside its text: tags, reference, style, a number.
constexpr std::uint64_t kCellMarkupBytes = 80;
constexpr std::uint64_t kRowMarkupBytes = 32;
constexpr std::uint64_t kZip32Limit = 0xFFFFFFFFull;

// The stored width of a column of `chars` characters: Excel's measure of 7-pixel digits and 5
// pixels of padding, in 1/256 steps.
double column_width(double chars) {
    const int pixels =
        chars < 1 ? static_cast<int>(chars * 12 + 0.5) : static_cast<int>(chars * 7 + 0.5) + 5;
    return static_cast<double>(static_cast<std::uint16_t>(pixels / 7.0 * 256.0)) / 256.0;
}

// The shortest digits that read back as the same double, in the notation spreadsheets write:
// plain for exponents from -4 to 15, scientific beyond.
void append_number(std::string& out, double value) {
    if (value == 0) {
        out += '0';  // -0 too, which spreadsheets do not show
        return;
    }
    char text[48];
    const auto scientific =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    const char* e = std::find(text, scientific.ptr, 'e');
    int exponent = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), scientific.ptr, exponent);
    if (exponent < -4 || exponent >= 16) {
        out.append(text, scientific.ptr);
        return;
    }
    const auto plain = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    out.append(text, plain.ptr);
}

void append_escaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\r':
                // XML reads a bare carriage return as a line feed; spreadsheets read this.
                out += "_x000D_";
                break;
            default:
                out += c;
        }
    }
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Plain ASCII, short enough for a cell and with nothing to escape: most texts of a report.
bool needs_no_work(std::string_view text) {
    if (text.size() > kMaxCellUnits) {
        return false;
    }
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F || c == '&' || c == '<' || c == '>') {
            return false;
        }
    }
    return true;
}

// Writes parts of one sheet's XML into out: its head, slices of its data rows, its tail.
class SheetXml {
  public:
    SheetXml(const WorkbookSheet& layout, const SheetStyles& styles, std::string& out)
        : layout_(layout), styles_(styles), out_(out), cells_(layout.headers.size()) {
        for (std::size_t col = 0; col < layout.headers.size(); ++col) {
            letters_.push_back(column_letters(col));
        }
    }

    // Writes rows [begin, end), calling full whenever out holds a chunk or more.
    template <typename Full>
    void write_rows(std::size_t begin, std::size_t end, const Full& full) {
        const SheetRows& rows = *layout_.rows;
        for (std::size_t i = begin; i < end; ++i) {
            std::optional<std::uint32_t> fill;
            for (SheetCell& cell : cells_) {
                cell = SheetCell{};
            }
            rows.row(i, cells_, fill);
            write_row(i + 2, fill);
            if (out_.size() >= kChunkBytes) {
                full();
            }
        }
    }

    void write_tail() {
        out_ += "</sheetData><autoFilter ref=\"";
        out_ += range();
        out_ +=
            "\"/><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
            "header=\"0.3\" footer=\"0.3\"/></worksheet>";
    }

    // The head with the header row in the bold style.
    void write_head(bool active, int bold) {
        out_ +=
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
            "<dimension ref=\"";
        out_ += range();
        out_ += "\"/><sheetViews><sheetView ";
        if (active) {
            out_ += "tabSelected=\"1\" ";
        }
        out_ +=
            "workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
            "state=\"frozen\"/><selection pane=\"bottomLeft\"/></sheetView></sheetViews>"
            "<sheetFormatPr defaultRowHeight=\"15\"/><cols>";
        for (std::size_t col = 0; col < layout_.widths.size(); ++col) {
            const std::string n = std::to_string(col + 1);
            out_ += "<col min=\"" + n + "\" max=\"" + n + "\" width=\"";
            append_number(out_, column_width(layout_.widths[col]));
            out_ += "\" customWidth=\"1\"/>";
        }
        out_ += "</cols><sheetData><row r=\"1\">";
        for (std::size_t col = 0; col < layout_.headers.size(); ++col) {
            write_text(col, 1, bold, layout_.headers[col]);
        }
        out_ += "</row>";
    }

  private:
    std::string range() const {
        return "A1:" + letters_.back() + std::to_string(layout_.rows->size() + 1);
    }

    void write_row(std::size_t row, const std::optional<std::uint32_t>& fill) {
        if (fill != last_fill_) {
            last_fill_ = fill;
            plain_style_ = -1;
            date_time_style_ = -1;
        }
        out_ += "<row r=\"";
        append_unsigned(row);
        out_ += "\">";
        for (std::size_t col = 0; col < cells_.size(); ++col) {
            const SheetCell& cell = cells_[col];
            switch (cell.kind) {
                case SheetCell::Kind::text:
                    write_text(col, row, plain_style(), cell.text);
                    break;
                case SheetCell::Kind::number:
                    write_number(col, row, plain_style(), cell.number);
                    break;
                case SheetCell::Kind::date_time:
                    write_number(col, row, date_time_style(), cell.number);
                    break;
                case SheetCell::Kind::boolean:
                    open_cell(col, row, plain_style());
                    out_ += cell.number != 0 ? " t=\"b\"><v>1</v></c>" : " t=\"b\"><v>0</v></c>";
                    break;
                case SheetCell::Kind::empty:
                    write_blank(col, row, plain_style());
                    break;
            }
        }
        out_ += "</row>";
    }

    int plain_style() {
        if (plain_style_ < 0) {
            CellStyle style;
            style.filled = last_fill_.has_value();
            style.fill_rgb = last_fill_.value_or(0);
            plain_style_ = styles_.index_of(style);
        }
        return plain_style_;
    }

    int date_time_style() {
        if (date_time_style_ < 0) {
            CellStyle style;
            style.filled = last_fill_.has_value();
            style.fill_rgb = last_fill_.value_or(0);
            style.date_time = true;
            date_time_style_ = styles_.index_of(style);
        }
        return date_time_style_;
    }

    void append_unsigned(std::size_t value) {
        char text[24];
        const auto result = std::to_chars(text, text + sizeof text, value);
        out_.append(text, result.ptr);
    }

    void open_cell(std::size_t col, std::size_t row, int style) {
        out_ += "<c r=\"";
        out_ += letters_[col];
        append_unsigned(row);
        out_ += '"';
        if (style != 0) {
            out_ += " s=\"";
            append_unsigned(static_cast<std::size_t>(style));
            out_ += '"';
        }
    }

    // An unstyled empty cell is left out, as spreadsheet programs do.
    void write_blank(std::size_t col, std::size_t row, int style) {
        if (style != 0) {
            open_cell(col, row, style);
            out_ += "/>";
        }
    }

    void write_number(std::size_t col, std::size_t row, int style, double value) {
        if (!std::isfinite(value)) {
            // No cell holds an infinity or NaN as a number; its name is kept as text.
            char text[32];
            const auto result = std::to_chars(text, text + sizeof text, value);
            write_text(col, row, style, std::string_view(text, result.ptr - text));
            return;
        }
        open_cell(col, row, style);
        out_ += "><v>";
        append_number(out_, value);
        out_ += "</v></c>";
    }

    void write_text(std::size_t col, std::size_t row, int style, std::string_view text) {
        if (needs_no_work(text)) {
            write_fitting_text(col, row, style, text);
        } else {
            const std::string fitted = cell_text(text);
            write_fitting_text(col, row, style, fitted);
        }
    }

    void write_fitting_text(std::size_t col, std::size_t row, int style, std::string_view text) {
        if (text.empty()) {
            write_blank(col, row, style);
            return;
        }
        open_cell(col, row, style);
        out_ += is_space(text.front()) || is_space(text.back())
                    ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                    : " t=\"inlineStr\"><is><t>";
        append_escaped(out_, text);
        out_ += "</t></is></c>";
    }

    const WorkbookSheet& layout_;
    const SheetStyles& styles_;
    std::string& out_;
    std::vector<SheetCell> cells_;
    std::vector<std::string> letters_;
    std::optional<std::uint32_t> last_fill_;
    int plain_style_ = -1;
    int date_time_style_ = -1;
};

}  // namespace

SheetCell sheet_cell(const CellValue& value) {
    switch (value.kind()) {
        case CellValue::Kind::number:
            return {SheetCell::Kind::number, value.as_number(), {}};
        case CellValue::Kind::datetime:
            return {SheetCell::Kind::date_time, value.as_datetime_serial(), {}};
        case CellValue::Kind::boolean:
            return {SheetCell::Kind::boolean, value.as_boolean() ? 1.0 : 0.0, {}};
        case CellValue::Kind::text:
            return {SheetCell::Kind::text, 0, value.as_text()};
        case CellValue::Kind::empty:
            break;
    }
    return {};
}

namespace {

// No fewer bytes than the sheet's XML takes, its head and header row included.
std::uint64_t sheet_xml_bound(const WorkbookSheet& layout) {
    const std::uint64_t columns = layout.headers.size();
    const std::uint64_t rows = layout.rows->size() + 1;
    return 4096 + rows * (kRowMarkupBytes + columns * kCellMarkupBytes) +
           layout.text_xml_bytes_bound;
}

bool may_exceed_zip32(const WorkbookSheet& layout) {
    return sheet_xml_bound(layout) >= kZip32Limit;
}

std::tm utc_now() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    return utc;
}

}  // namespace

void write_sheet_xml(const WorkbookSheet& sheet, bool active, StyleTable& styles,
                     const XmlSink& sink, Progress& progress, std::uint64_t& done,
                     std::uint64_t total) {
    const int bold = styles.index_of(CellStyle{.bold = true});
    const SheetStyles numbers(sheet, styles, 1);
    std::string out;
    out.reserve(kChunkBytes + kChunkBytes / 16);
    SheetXml xml(sheet, numbers, out);
    xml.write_head(active, bold);
    const auto give = [&] {
        sink(out);
        out.clear();
    };
    for (std::size_t begin = 0; begin < sheet.rows->size(); begin += kRowsPerProgress) {
        report_progress(progress, done, total);
        const std::size_t end = std::min(sheet.rows->size(), begin + kRowsPerProgress);
        xml.write_rows(begin, end, give);
        done += end - begin;
    }
    xml.write_tail();
    give();
}

namespace {

// The rows of one slice: as many as take about kSliceBoundBytes by the sheet's bound.
std::size_t slice_rows(const WorkbookSheet& layout) {
    const std::uint64_t rows = std::max<std::uint64_t>(layout.rows->size(), 1);
    const std::uint64_t bound =
        rows * (kRowMarkupBytes + layout.headers.size() * kCellMarkupBytes) +
        layout.text_xml_bytes_bound;
    const std::uint64_t per_row = std::max<std::uint64_t>(bound / rows, 1);
    return static_cast<std::size_t>(
        std::clamp<std::uint64_t>(kSliceBoundBytes / per_row, 1, kMostSliceRows));
}

// Writes one sheet's XML as one raw deflate stream of deflate, which gives its bytes on: slices
// of its rows written and compressed side by side, joined in order. part is room for the sheet's
// head and tail, which trade it with the pieces'. Calls rows_written with the rows of each piece
// as the piece is given on; the makers of the slices throw when stopped() does, which must live
// as long as deflate's threads, since they may still run a maker while a failure passes. Leaves
// deflate ready for the next sheet, the stream's CRC-32 and size given to ended.
void write_sheet(ParallelDeflate& deflate, std::string& part, const WorkbookSheet& sheet,
                 bool active, int bold, const SheetStyles& numbers,
                 const std::function<void()>& stopped,
                 const std::function<void(std::uint64_t)>& rows_written,
                 const std::function<void(std::uint32_t, std::uint64_t)>& ended) {
    // The data rows of each piece added, and how many of the pieces are counted (the stream's
    // own last piece, which finish adds, has none).
    std::vector<std::size_t> piece_rows;
    std::size_t counted = 0;
    const auto count_written = [&] {
        while (counted < std::min(deflate.pieces_written(), piece_rows.size())) {
            rows_written(piece_rows[counted++]);
        }
    };
    SheetXml(sheet, numbers, part).write_head(active, bold);
    deflate.add(part);
    piece_rows.push_back(0);
    const std::size_t rows = sheet.rows->size();
    const std::size_t step = slice_rows(sheet);
    for (std::size_t begin = 0; begin < rows; begin += step) {
        const std::size_t end = std::min(rows, begin + step);
        // The makers look for a stop too: with more pieces in flight than free cores, the wait
        // for the oldest one could otherwise take longer than a stop may.
        deflate.add([&sheet, &numbers, &stopped, begin, end](DeflatePiece& piece) {
            SheetXml xml(sheet, numbers, piece.text());
            for (std::size_t from = begin; from < end; from += kRowsPerStopCheck) {
                stopped();
                xml.write_rows(from, std::min(end, from + kRowsPerStopCheck),
                               [&] { piece.compress_if_full(); });
            }
        });
        piece_rows.push_back(end - begin);
        count_written();
    }
    SheetXml(sheet, numbers, part).write_tail();
    deflate.add(part);
    piece_rows.push_back(0);
    deflate.finish();
    count_written();
    ended(deflate.crc(), deflate.size());
    deflate.restart();
}

// Threads that the sheets after the first take while the first is written, when the writer has
// at least kLeastThreadsForSide: the first sheet's stream keeps its threads busy only so far,
// and the others, compressed meanwhile into memory, are then stored at once. With fewer cores
// there is nothing to spare, and sheets whose XML may pass kMostSideXmlBytes would hold too much
// memory until the first is written (a tenth or so of that): then the sheets are written one
// after another. Their pieces in flight are fewer than the first sheet's.
constexpr unsigned kSideThreads = 3;
constexpr std::size_t kSideSparePieces = 6;
constexpr unsigned kLeastThreadsForSide = 6;
constexpr std::uint64_t kMostSideXmlBytes = std::uint64_t{160} << 20;

bool beside_the_first(const std::vector<WorkbookSheet>& sheets, unsigned threads) {
    if (sheets.size() < 2 || threads < kLeastThreadsForSide) {
        return false;
    }
    std::uint64_t bound = 0;
    for (std::size_t i = 1; i < sheets.size(); ++i) {
        bound += sheet_xml_bound(sheets[i]);
    }
    return bound <= kMostSideXmlBytes;
}

// The sheets after the first, compressed on threads of their own into memory.
class SideSheets {
  public:
    struct Member {
        std::string compressed;
        std::uint32_t crc = 0;
        std::uint64_t size = 0;
    };

    SideSheets(const std::vector<WorkbookSheet>& sheets, const std::vector<SheetStyles>& numbers,
               int bold, const Progress& progress)
        : sheets_(sheets),
          numbers_(numbers),
          bold_(bold),
          progress_(progress),
          members_(sheets.size()) {
        thread_ = std::thread([this] { run(); });
    }
    ~SideSheets() {
        abandoned_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    SideSheets(const SideSheets&) = delete;
    SideSheets& operator=(const SideSheets&) = delete;

    // The data rows compressed so far; read on any thread.
    std::uint64_t rows_done() const { return rows_done_; }

    // Waits for every side sheet; throws what compressing one threw.
    std::vector<Member>& members() {
        thread_.join();
        if (failure_) {
            std::rethrow_exception(failure_);
        }
        return members_;
    }

  private:
    void run() {
        try {
            std::size_t current = 1;
            // Before the threads, which may still run a maker while a failure passes.
            const std::function<void()> stopped = [this] {
                check_stop(progress_);
                if (abandoned_) {
                    throw Stopped();
                }
            };
            ParallelDeflate deflate(
                kSideThreads, [&](std::string_view data) { members_[current].compressed += data; },
                kSideSparePieces);
            std::string part;
            for (; current < sheets_.size(); ++current) {
                Member& member = members_[current];
                write_sheet(
                    deflate, part, sheets_[current], false, bold_, numbers_[current], stopped,
                    [this](std::uint64_t rows) { rows_done_ += rows; },
                    [&member](std::uint32_t crc, std::uint64_t size) {
                        member.crc = crc;
                        member.size = size;
                    });
            }
        } catch (...) {
            failure_ = std::current_exception();
        }
    }

    const std::vector<WorkbookSheet>& sheets_;
    const std::vector<SheetStyles>& numbers_;
    int bold_;
    const Progress& progress_;
    std::vector<Member> members_;
    std::atomic<std::uint64_t> rows_done_ = 0;
    std::atomic<bool> abandoned_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace

void write_workbook(const std::vector<WorkbookSheet>& sheets, const std::filesystem::path& path,
                    Progress& progress, unsigned threads) {
    std::uint64_t total = 0;
    std::vector<SheetOutline> outlines;
    for (const WorkbookSheet& sheet : sheets) {
        total += sheet.rows->size();
        outlines.push_back({sheet.name, sheet.headers.size(), sheet.rows->size() + 1});
    }
    std::uint64_t done = 0;
    report_progress(progress, done, total);

    ZipWriter zip(path);
    zip.add_part("[Content_Types].xml", content_types_xml(sheets.size()));
    zip.add_part("_rels/.rels", root_relationships_xml());
    zip.add_part("xl/_rels/workbook.xml.rels", workbook_relationships_xml(sheets.size()));
    StyleTable styles;
    const int bold = styles.index_of(CellStyle{.bold = true});
    // Every sheet's styles are known before the compressing threads start, since those threads
    // read them until the last sheet is written.
    std::vector<SheetStyles> numbers;
    numbers.reserve(sheets.size());
    for (const WorkbookSheet& sheet : sheets) {
        numbers.emplace_back(sheet, styles, threads);
        check_stop(progress);
    }
    std::optional<SideSheets> side;
    if (beside_the_first(sheets, threads)) {
        side.emplace(sheets, numbers, bold, progress);
    }
    const auto report = [&] {
        report_progress(progress, done + (side ? side->rows_done() : 0), total);
    };
    const auto member_name = [](std::size_t i) {
        return "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
    };
    {
        // One set of threads and pieces compresses the sheets written here, so that a later
        // sheet's pieces reuse the room an earlier one's grew, in those threads' own malloc
        // arenas. Pieces of its own would grow anew, in whatever arenas their threads were
        // given, and add to the peak.
        std::string part;
        // Before the threads, which may still run a maker while a failure passes.
        const std::function<void()> stopped = [&] { check_stop(progress); };
        ParallelDeflate deflate(threads, [&](std::string_view data) { zip.write_raw(data); });
        const std::size_t here = side ? 1 : sheets.size();
        for (std::size_t i = 0; i < here; ++i) {
            zip.begin_raw_part(member_name(i), may_exceed_zip32(sheets[i]));
            write_sheet(
                deflate, part, sheets[i], i == 0, bold, numbers[i], stopped,
                [&](std::uint64_t rows) {
                    done += rows;
                    report();
                },
                [&](std::uint32_t crc, std::uint64_t size) { zip.end_raw_part(crc, size); });
        }
    }
    if (side) {
        std::vector<SideSheets::Member>& members = side->members();
        for (std::size_t i = 1; i < sheets.size(); ++i) {
            zip.begin_raw_part(member_name(i), may_exceed_zip32(sheets[i]));
            zip.write_raw(members[i].compressed);
            zip.end_raw_part(members[i].crc, members[i].size);
            std::string().swap(members[i].compressed);
        }
    }
    zip.add_part("xl/workbook.xml", workbook_xml(outlines));
    zip.add_part("xl/theme/theme1.xml", kThemeXml);
    zip.add_part("xl/styles.xml", styles.styles_xml());
    zip.add_part("docProps/core.xml", core_xml(utc_now()));
    zip.add_part("docProps/app.xml", app_xml(outlines));
    zip.close();
    report_progress(progress, total, total);
}

unsigned writer_threads() {
    return ParallelDeflate::default_threads();
}

}  // namespace yov
