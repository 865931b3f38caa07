#include "report_writer.h"

#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "error.h"
#include "skipped_rows_sheet.h"
#include "text_form.h"
#include "text_limits.h"
#include "utf8_path.h"

namespace yov {

namespace {

constexpr std::array<const char*, 7> kHeaders = {
    "Pallet", "Artikelnr", "RMABox", "Status", "GetFromStock", "FindOtherParts", "ProblemInfo"};
constexpr std::size_t kMaxColumnWidth = 60;
constexpr std::size_t kColours = 5;

lxw_color_t fill_rgb(color_code colour) {
    switch (colour) {
        case color_code::GREEN:
            return 0x90EE90;
        case color_code::YELLOW:
            return 0xFFFF00;
        case color_code::ORANGE:
            return 0xFFA500;
        case color_code::RED:
            return 0xFF6B6B;
        case color_code::WHITE:
            return 0xFFFFFF;
    }
    return 0xFFFFFF;
}

std::string system_reason() {
    return errno != 0 ? std::string(" (") + std::strerror(errno) + ")" : std::string();
}

void check(lxw_error result, const char* what) {
    if (result != LXW_NO_ERROR) {
        throw Error(std::string(what) + ": " + lxw_strerror(result) + system_reason());
    }
}

// Frees the workbook without writing anything unless it was closed.
struct workbook_guard {
    lxw_workbook* workbook;
    ~workbook_guard() {
        if (workbook != nullptr) {
            lxw_workbook_free(workbook);
        }
    }
};

struct row_formats {
    std::array<lxw_format*, kColours> plain{};
    std::array<lxw_format*, kColours> date_time{};
};

row_formats make_formats(lxw_workbook* workbook) {
    row_formats formats;
    for (std::size_t c = 0; c < kColours; ++c) {
        const lxw_color_t rgb = fill_rgb(static_cast<color_code>(c));
        for (lxw_format** slot : {&formats.plain[c], &formats.date_time[c]}) {
            lxw_format* format = workbook_add_format(workbook);
            if (format == nullptr) {
                throw Error("cannot add a cell format");
            }
            // Both colours set: with the background alone the writer would store it as the
            // foreground of the solid fill.
            format_set_pattern(format, LXW_PATTERN_SOLID);
            format_set_fg_color(format, rgb);
            format_set_bg_color(format, rgb);
            *slot = format;
        }
        format_set_num_format(formats.date_time[c], "yyyy-mm-dd hh:mm:ss");
    }
    return formats;
}

void write_text(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, std::string_view text,
                lxw_format* format) {
    const std::string cell = cell_text(text);
    if (cell.empty()) {
        check(worksheet_write_blank(sheet, row, col, format), "cannot write a cell");
    } else {
        check(worksheet_write_string(sheet, row, col, cell.c_str(), format), "cannot write a cell");
    }
}

void write_pallet(lxw_worksheet* sheet, lxw_row_t row, const CellValue& pallet,
                  const row_formats& formats, std::size_t colour) {
    lxw_error result = LXW_NO_ERROR;
    switch (pallet.kind()) {
        case CellValue::Kind::number:
            result =
                worksheet_write_number(sheet, row, 0, pallet.as_number(), formats.plain[colour]);
            break;
        case CellValue::Kind::datetime:
            result = worksheet_write_number(sheet, row, 0, pallet.as_datetime_serial(),
                                            formats.date_time[colour]);
            break;
        case CellValue::Kind::boolean:
            result = worksheet_write_boolean(sheet, row, 0, pallet.as_boolean() ? 1 : 0,
                                             formats.plain[colour]);
            break;
        case CellValue::Kind::text:
            write_text(sheet, row, 0, pallet.as_text(), formats.plain[colour]);
            return;
        case CellValue::Kind::empty:
            result = worksheet_write_blank(sheet, row, 0, formats.plain[colour]);
            break;
    }
    check(result, "cannot write a cell");
}

std::size_t pallet_width(const CellValue& pallet) {
    switch (pallet.kind()) {
        case CellValue::Kind::text:
            return char_count(pallet.as_text());
        case CellValue::Kind::datetime:
            return std::strlen("yyyy-mm-dd hh:mm:ss");
        case CellValue::Kind::empty:
            return 0;
        default:
            return text_form(pallet).size();
    }
}

// Each column as wide as its longest text, within bounds that keep the sheet readable.
class column_widths {
  public:
    column_widths() {
        for (std::size_t col = 0; col < kHeaders.size(); ++col) {
            widths_[col] = std::strlen(kHeaders[col]);
        }
    }
    void widen(std::size_t col, std::size_t width) { widths_[col] = std::max(widths_[col], width); }
    // The widths set on the sheet; the writer keeps them apart from the rows, so they may follow
    // the rows.
    void apply(lxw_worksheet* sheet) const {
        for (lxw_col_t col = 0; col < widths_.size(); ++col) {
            const std::size_t width = std::min(widths_[col] + 2, kMaxColumnWidth);
            check(worksheet_set_column(sheet, col, col, static_cast<double>(width), nullptr),
                  "cannot set a column width");
        }
    }

  private:
    std::array<std::size_t, 7> widths_{};
};

// A cell of an unfilled sheet, of the value's kind; an empty value or text writes nothing.
void write_plain_cell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const CellValue& value,
                      lxw_format* date_time) {
    lxw_error result = LXW_NO_ERROR;
    switch (value.kind()) {
        case CellValue::Kind::empty:
            return;
        case CellValue::Kind::number:
            result = worksheet_write_number(sheet, row, col, value.as_number(), nullptr);
            break;
        case CellValue::Kind::datetime:
            result = worksheet_write_number(sheet, row, col, value.as_datetime_serial(), date_time);
            break;
        case CellValue::Kind::boolean:
            result = worksheet_write_boolean(sheet, row, col, value.as_boolean() ? 1 : 0, nullptr);
            break;
        case CellValue::Kind::text:
            write_text(sheet, row, col, value.as_text(), nullptr);
            return;
    }
    check(result, "cannot write a cell");
}

// The sheet that lists the rows of the main table left out of the report.
lxw_worksheet* write_skipped_rows_sheet(lxw_workbook* workbook, const report_rows& rows,
                                        lxw_format* header, Progress& progress) {
    const std::vector<skipped_row>& skipped = rows.skipped();
    const std::string name(kSkippedRowsSheetName);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, name.c_str());
    lxw_format* date_time = workbook_add_format(workbook);
    if (sheet == nullptr || date_time == nullptr) {
        throw Error("cannot add the sheet of skipped rows" + system_reason());
    }
    format_set_num_format(date_time, "yyyy-mm-dd hh:mm:ss");
    worksheet_freeze_panes(sheet, 1, 0);
    const auto last_col = static_cast<lxw_col_t>(kSkippedRowsHeaders.size() - 1);
    check(worksheet_autofilter(sheet, 0, 0, static_cast<lxw_row_t>(skipped.size()), last_col),
          "cannot set the autofilter");
    for (lxw_col_t col = 0; col <= last_col; ++col) {
        const std::string text(kSkippedRowsHeaders[col]);
        check(worksheet_write_string(sheet, 0, col, text.c_str(), header),
              "cannot write the header row");
    }
    constexpr std::size_t kRowsPerProgress = 4096;
    const std::size_t total = rows.size() + skipped.size();
    for (std::size_t i = 0; i < skipped.size(); ++i) {
        if (i % kRowsPerProgress == 0)
            report_progress(progress, rows.size() + i, total);
        const std::array<CellValue, 5> cells = skipped_row_cells(skipped[i]);
        for (lxw_col_t col = 0; col <= last_col; ++col) {
            write_plain_cell(sheet, static_cast<lxw_row_t>(i + 1), col, cells[col], date_time);
        }
    }
    const std::array<std::size_t, 5> widths = skipped_rows_widths(skipped);
    for (lxw_col_t col = 0; col <= last_col; ++col) {
        check(worksheet_set_column(sheet, col, col, static_cast<double>(widths[col]), nullptr),
              "cannot set a column width");
    }
    return sheet;
}

// The writer does not check its writes to a sheet's temporary file (a full disk, a file size
// limit), so the sheet's last row is put there now and the file's error flag asked; closing
// writes only the sheet's few closing elements after it.
void check_sheet_data(lxw_worksheet* sheet) {
    lxw_worksheet_write_single_row(sheet);
    errno = 0;
    if (sheet->optimize_tmpfile != nullptr &&
        (std::fflush(sheet->optimize_tmpfile) != 0 || std::ferror(sheet->optimize_tmpfile))) {
        throw Error("cannot write the sheet data" + system_reason());
    }
}

// The writer may not notice that its last writes of a sheet part failed and still save a
// package whose sheet breaks off; a whole sheet part ends with its closing element.
void check_sheet_is_whole(const std::filesystem::path& path, const char* part_name) {
    int error = 0;
    zip_t* archive = zip_open(path_to_utf8(path).c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) {
        throw Error("the saved workbook cannot be opened again");
    }
    std::string tail;
    zip_file_t* part = zip_fopen(archive, part_name, 0);
    if (part != nullptr) {
        std::array<char, 65536> buffer{};
        zip_int64_t n = 0;
        while ((n = zip_fread(part, buffer.data(), buffer.size())) > 0) {
            tail.append(buffer.data(), static_cast<std::size_t>(n));
            if (tail.size() > 64) {
                tail.erase(0, tail.size() - 64);
            }
        }
        zip_fclose(part);
    }
    zip_discard(archive);
    const std::string_view end = "</worksheet>";
    if (tail.size() < end.size() || tail.compare(tail.size() - end.size(), end.size(), end) != 0) {
        throw Error("the saved workbook is incomplete (the disk may be full)");
    }
}

}  // namespace

void write_report_workbook(const report_rows& rows, const std::filesystem::path& path,
                           Progress& progress) {
    std::string tmpdir = path_to_utf8(path.parent_path());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    // The writer's temporary data, as large as the sheet, stays on the report's own disk.
    options.tmpdir = tmpdir.empty() ? nullptr : tmpdir.data();
    errno = 0;
    workbook_guard guard{workbook_new_opt(path_to_utf8(path).c_str(), &options)};
    if (guard.workbook == nullptr) {
        throw Error("cannot start the workbook" + system_reason());
    }
    lxw_worksheet* sheet = workbook_add_worksheet(guard.workbook, "PalletView");
    if (sheet == nullptr) {
        throw Error("cannot add the worksheet" + system_reason());
    }
    lxw_format* header = workbook_add_format(guard.workbook);
    if (header == nullptr) {
        throw Error("cannot add a cell format");
    }
    format_set_bold(header);
    const row_formats formats = make_formats(guard.workbook);

    worksheet_freeze_panes(sheet, 1, 0);
    check(worksheet_autofilter(sheet, 0, 0, static_cast<lxw_row_t>(rows.size()), 6),
          "cannot set the autofilter");

    for (lxw_col_t col = 0; col < kHeaders.size(); ++col) {
        check(worksheet_write_string(sheet, 0, col, kHeaders[col], header),
              "cannot write the header row");
    }
    column_widths widths;
    constexpr std::size_t kRowsPerProgress = 4096;
    const std::size_t total = rows.size() + rows.skipped().size();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i % kRowsPerProgress == 0)
            report_progress(progress, i, total);
        const part_entry& e = rows.entry(i);
        const auto row = static_cast<lxw_row_t>(i + 1);
        const auto colour = static_cast<std::size_t>(e.ColorCode);
        lxw_format* fill = formats.plain[colour];
        const std::string_view status = to_text(e.Status);
        const std::string& get_from_stock = rows.get_from_stock(i);
        const std::string& find_other_parts = rows.find_other_parts(i);
        const std::string_view problem_info = rows.problem_info(i);
        write_pallet(sheet, row, e.Pallet, formats, colour);
        write_text(sheet, row, 1, e.Artikelnr, fill);
        write_text(sheet, row, 2, e.RMABox, fill);
        write_text(sheet, row, 3, status, fill);
        write_text(sheet, row, 4, get_from_stock, fill);
        write_text(sheet, row, 5, find_other_parts, fill);
        write_text(sheet, row, 6, problem_info, fill);
        widths.widen(0, pallet_width(e.Pallet));
        widths.widen(1, char_count(e.Artikelnr));
        widths.widen(2, char_count(e.RMABox));
        widths.widen(3, status.size());
        widths.widen(4, char_count(get_from_stock));
        widths.widen(5, char_count(find_other_parts));
        widths.widen(6, char_count(problem_info));
    }
    widths.apply(sheet);
    check_sheet_data(sheet);
    const bool skipped_sheet = !rows.skipped().empty();
    if (skipped_sheet) {
        check_sheet_data(write_skipped_rows_sheet(guard.workbook, rows, header, progress));
    }

    lxw_workbook* workbook = guard.workbook;
    guard.workbook = nullptr;  // closing frees it, whatever the outcome
    errno = 0;
    check(workbook_close(workbook), "cannot save the workbook");
    check_sheet_is_whole(path, "xl/worksheets/sheet1.xml");
    if (skipped_sheet) {
        check_sheet_is_whole(path, "xl/worksheets/sheet2.xml");
    }
    report_progress(progress, total, total);
}

}  // namespace yov
