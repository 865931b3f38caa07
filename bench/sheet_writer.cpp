/*
 * Writes a one-sheet workbook through libxlsxwriter. The constructor puts the headers in row 0,
 * and cells then go to row_, which starts at 1 and moves on only in end_row(). Error codes from
 * cell writes and from close() pass through check(), which turns them into exceptions.
 */
#include "sheet_writer.h"

#include <xlsxwriter.h>

#include <stdexcept>

namespace yov::bench {
namespace {

void check(lxw_error error, const char* what) {
    if (error != LXW_NO_ERROR) {
        throw std::runtime_error(std::string(what) + ": " + lxw_strerror(error));
    }
}

}  // namespace

SheetWriter::SheetWriter(const std::string& path, const std::string& sheet_name,
                         const std::vector<std::string>& headers, string_storage storage,
                         bool zip64) {
    lxw_workbook_options options{};
    // In constant-memory mode the library keeps only the current row, so rows must be written in
    // ascending order, as end_row() ensures.
    options.constant_memory = storage == string_storage::inline_strings ? LXW_TRUE : LXW_FALSE;
    options.use_zip64 = zip64 ? LXW_TRUE : LXW_FALSE;
    workbook_ = workbook_new_opt(path.c_str(), &options);
    if (workbook_ == nullptr)
        throw std::runtime_error("cannot create " + path);
    sheet_ = workbook_add_worksheet(workbook_, sheet_name.c_str());
    if (sheet_ == nullptr)
        throw std::runtime_error("cannot add sheet " + sheet_name);
    for (std::size_t c = 0; c < headers.size(); ++c) {
        check(worksheet_write_string(sheet_, 0, static_cast<lxw_col_t>(c), headers[c].c_str(),
                                     nullptr),
              "header");
    }
}

SheetWriter::~SheetWriter() {
    // A writer dropped before close() (after an error) still frees libxlsxwriter's memory;
    // the half-written file is of no use to anyone.
    if (workbook_ != nullptr)
        workbook_close(workbook_);
}

void SheetWriter::text(std::uint16_t column, const std::string& value) {
    check(worksheet_write_string(sheet_, row_, column, value.c_str(), nullptr), "text cell");
}

void SheetWriter::number(std::uint16_t column, double value) {
    check(worksheet_write_number(sheet_, row_, column, value, nullptr), "number cell");
}

void SheetWriter::end_row() {
    ++row_;
}

void SheetWriter::close() {
    lxw_workbook* workbook = workbook_;
    // workbook_close() frees the workbook even when it reports an error, so the pointer is cleared
    // first to keep the destructor from closing it again.
    workbook_ = nullptr;
    check(workbook_close(workbook), "closing the workbook");
}

}  // namespace yov::bench
