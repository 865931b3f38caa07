/*
 * Reads worksheet XML with expat from memory and writes the resulting table, or the way the
 * reading ended, as one string. with_expat hands a StringSource to parse_sheet_with_expat, which
 * fills a SheetContent; shown then takes the cells out, builds the table and prints it. The
 * tokenizer's tests end in the same shown, so equal texts mean equal positions, headers, row
 * numbers and cells.
 */
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "reader_packages.h"
#include "sheet_parser.h"
#include "test_files.h"
#include "workbook/error.h"

// Worksheet XML read in memory by expat and shown as one text, for comparing the sheet
// tokenizer's readings with expat's.
namespace yov::test {

// The nesting limit that tests give to the tokenizer; with_expat takes limits.xml_depth from its
// context.
inline constexpr std::size_t kDepth = 256;

class StringSource final : public ByteSource {
  public:
    explicit StringSource(std::string text) : text_(std::move(text)) {}
    const std::string& name() const override { return name_; }
    // Copies at most what is left and returns 0 at the end. read_ never passes the text's size, so
    // the subtraction can't wrap around.
    std::size_t read(char* buffer, std::size_t size) override {
        const std::size_t n = std::min(size, text_.size() - read_);
        std::memcpy(buffer, text_.data() + read_, n);
        read_ += n;
        return n;
    }
    std::uint64_t bytes_read() const override { return read_; }
    std::uint64_t claimed_size() const override { return text_.size(); }

  private:
    std::string name_ = "sheet.xml";
    std::string text_;
    std::size_t read_ = 0;
};

struct SheetContext {
    SharedStrings strings;
    // Style 1 is the date style, so a cell with s="1" and 45000.5 shows as "d:45000.5", and with
    // style 0 as "n:45000.5".
    DateStyles styles{std::vector<bool>{false, true}};
    ReaderLimits limits;
    SheetContext() {
        // The order gives the indexes: 0 is "zero", 2 is "two", and 3 is the first out of range.
        for (const char* s : {"zero", "one", "two"})
            strings.add(s);
    }
    WorkbookContext workbook() const { return {strings, styles, false}; }
};

// The table as one text: where it stands, its headers and its rows; or how reading ended.
inline std::string shown(SheetCells&& cells) {
    try {
        // Consumes the cells. Building can fail too, and such an Error becomes text below, so that
        // failures compare like tables.
        const Table table = std::move(cells).build("S", no_progress());
        std::string out = "at " + std::to_string(table.header_row_number) + "/" +
                          std::to_string(table.first_column) + " |";
        for (const auto& header : table.headers)
            out.append(" ").append(header);
        for (std::size_t r = 0; r < table.row_count(); ++r) {
            out.append(" | ").append(std::to_string(table.row_numbers[r])).append(":");
            for (const CellView cell : table.row(r))
                out.append(" ").append(show(cell));
        }
        return out;
    } catch (const Error& error) {
        return std::string("error: ") + error.what();
    }
}

inline std::string shown(SheetContent&& content) {
    return shown(std::move(content).take_cells());
}

inline std::string with_expat(const std::string& xml, const SheetContext& context) {
    const WorkbookContext workbook = context.workbook();
    SheetContent content(workbook, context.limits);
    StringSource source(xml);
    // Both ways of ending early return at once, so a partly filled content is never shown.
    try {
        parse_sheet_with_expat(source, content, context.limits.xml_depth, no_progress());
    } catch (const Error& error) {
        return std::string("error: ") + error.what();
    } catch (const NotAWorksheet&) {
        return "not a worksheet";
    }
    return shown(std::move(content));
}

inline std::string with_expat(const std::string& xml) {
    return with_expat(xml, SheetContext());
}

}  // namespace yov::test
