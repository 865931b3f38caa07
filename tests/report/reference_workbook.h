/*
 * Gives the tests two tools for judging a workbook: one writes the given sheets through
 * libxlsxwriter, the other unpacks an xlsx package into a map from member name to bytes. Unpacking
 * both the reference and another package of the same sheets lets them be compared part by part.
 * Both report trouble as test failures and not through their result, so a caller that goes on
 * after a failure may hold an unfinished file or an incomplete map.
 */
#pragma once

#include <xlsxwriter.h>
#include <zip.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "xlsx_writer/workbook_writer.h"

// The same sheets written by libxlsxwriter (constant memory mode), the reference whose parts
// the report's own writer reproduces, and the parts of a written package.
namespace yov::test {

// Writes the sheets with libxlsxwriter; fails the test on any error of it.
inline void write_reference_workbook(const std::vector<WorkbookSheet>& sheets,
                                     const std::string& path) {
    lxw_workbook_options options{};
    // In this mode a row is flushed once a later one begins, so cells must be written with rising
    // row numbers: the header first, then the rows in order.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
    ASSERT_NE(workbook, nullptr);
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    // One format per (fill, date-time), made at first need.
    std::map<std::pair<std::optional<std::uint32_t>, bool>, lxw_format*> formats;
    // A null format means the workbook's default, which suits a cell with neither fill nor date.
    const auto format_of = [&](const std::optional<std::uint32_t>& fill,
                               bool date_time) -> lxw_format* {
        if (!fill && !date_time) {
            return nullptr;
        }
        // The lookup inserts a null pointer for a new pair, and the reference lets the assignment
        // below store the format in the map. Later cells with the same pair then share one format.
        lxw_format*& format = formats[{fill, date_time}];
        if (format == nullptr) {
            format = workbook_add_format(workbook);
            if (fill) {
                format_set_pattern(format, LXW_PATTERN_SOLID);
                format_set_fg_color(format, *fill);
                format_set_bg_color(format, *fill);
            }
            if (date_time) {
                format_set_num_format(format, "yyyy-mm-dd hh:mm:ss");
            }
        }
        return format;
    };
    std::vector<lxw_worksheet*> worksheets;
    // All sheets are added before any is filled, so worksheets[s] matches sheets[s] and their
    // order is that of the input.
    for (const WorkbookSheet& sheet : sheets) {
        worksheets.push_back(workbook_add_worksheet(workbook, sheet.name.c_str()));
    }
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        const WorkbookSheet& sheet = sheets[s];
        lxw_worksheet* ws = worksheets[s];
        // Needs at least one header: with none, size() - 1 would wrap round to a huge number.
        const auto last_col = static_cast<lxw_col_t>(sheet.headers.size() - 1);
        // Rows count from 0 here, so 1 freezes the header and A2 is the first cell that scrolls.
        worksheet_freeze_panes(ws, 1, 0);
        ASSERT_EQ(
            worksheet_autofilter(ws, 0, 0, static_cast<lxw_row_t>(sheet.rows->size()), last_col),
            LXW_NO_ERROR);
        for (lxw_col_t col = 0; col <= last_col; ++col) {
            worksheet_write_string(ws, 0, col, sheet.headers[col].c_str(), bold);
        }
        std::vector<SheetCell> cells(sheet.headers.size());
        for (std::size_t i = 0; i < sheet.rows->size(); ++i) {
            std::optional<std::uint32_t> fill;
            // The vector is reused, so each cell is reset first; otherwise one that row() leaves
            // alone would repeat the value of the row before.
            cells.assign(sheet.headers.size(), SheetCell{});
            sheet.rows->row(i, cells, fill);
            const auto row = static_cast<lxw_row_t>(i + 1);
            for (lxw_col_t col = 0; col <= last_col; ++col) {
                const SheetCell& cell = cells[col];
                lxw_format* plain = format_of(fill, false);
                lxw_error result = LXW_NO_ERROR;
                switch (cell.kind) {
                    case SheetCell::Kind::text: {
                        // The texts as a cell holds them, which the reference takes no other.
                        const std::string fitted = cell_text(cell.text);
                        // Fitting can leave nothing of a text, which then counts as a blank cell.
                        // libxlsxwriter ignores a blank without a format, so such a cell exists
                        // only in a filled row.
                        result = fitted.empty()
                                     ? worksheet_write_blank(ws, row, col, plain)
                                     : worksheet_write_string(ws, row, col, fitted.c_str(), plain);
                        break;
                    }
                    case SheetCell::Kind::number:
                        result = worksheet_write_number(ws, row, col, cell.number, plain);
                        break;
                    case SheetCell::Kind::date_time:
                        // A date-time is stored as a plain number; only its format makes a reader
                        // show it as a date.
                        result = worksheet_write_number(ws, row, col, cell.number,
                                                        format_of(fill, true));
                        break;
                    case SheetCell::Kind::boolean:
                        result = worksheet_write_boolean(ws, row, col, cell.number != 0, plain);
                        break;
                    case SheetCell::Kind::empty:
                        result = worksheet_write_blank(ws, row, col, plain);
                        break;
                }
                ASSERT_EQ(result, LXW_NO_ERROR);
            }
        }
        for (lxw_col_t col = 0; col <= last_col; ++col) {
            worksheet_set_column(ws, col, col, sheet.widths[col], nullptr);
        }
    }
    // The package is put together and written only here, so a path that cannot be written shows up
    // at this point.
    ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);
}

// Every member of a zip package by name; fails the test when one cannot be read whole (a CRC
// or size that does not match the data included) or when the local headers and the central
// directory disagree.
inline std::map<std::string, std::string> package_parts(const std::string& path) {
    std::map<std::string, std::string> parts;
    int error = 0;
    // ZIP_CHECKCONS makes libzip compare the local headers with the central directory and refuse
    // the archive if they differ.
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr) {
        ADD_FAILURE() << "cannot open " << path << " (libzip error " << error << ")";
        return parts;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (name == nullptr || file == nullptr) {
            ADD_FAILURE() << "cannot open member " << i << " of " << path;
            continue;
        }
        std::string content;
        char buffer[65536];
        zip_int64_t n = 0;
        // The loop ends with 0 at the end of the data and with -1 on an error, so the check of n
        // after it tells a whole member from a broken one.
        while ((n = zip_fread(file, buffer, sizeof buffer)) > 0) {
            content.append(buffer, static_cast<std::size_t>(n));
        }
        EXPECT_EQ(n, 0) << name << ": " << zip_strerror(archive);
        EXPECT_EQ(zip_fclose(file), 0) << name << ": " << zip_strerror(archive);
        parts[name] = std::move(content);
    }
    // Closes the archive without writing anything back.
    zip_discard(archive);
    return parts;
}

}  // namespace yov::test
