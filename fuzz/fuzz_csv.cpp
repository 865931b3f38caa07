// Arbitrary bytes as a .csv file. Reading gives a well-formed table of texts or fails with the
// reader's Error; a crash, a leak, undefined behaviour, any other exception, a hang, unbounded
// memory or a file left open is a fault, and so is a read in short stretches on several threads
// that gives another table or error than the read on one thread, of the input as it is or with
// its lines ending in CR alone. Run with -rss_limit_mb=2048 -timeout=10.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_set>

#include "csv_reader.h"
#include "input_file.h"
#include "text_encoding.h"
#include "workbook/cell_value.h"
#include "workbook/column_detection.h"
#include "workbook/error.h"
#include "workbook/table.h"
#include "workbook/xlsx_reader.h"

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz_csv: %s\n", what.c_str());
    std::abort();
}

bool is_utf8(std::string_view text) {
    yov::Utf8Validator validator;
    return validator.feed(text) && validator.complete();
}

void check_table(const yov::Table& table, std::size_t input_size) {
    if (table.column_count() == 0)
        fail("a table without columns was given");
    if (table.cells.size() % table.column_count() != 0)
        fail("a ragged table was given");
    if (table.row_count() == 0)
        fail("a table without data rows was given");
    if (table.row_numbers.size() != table.row_count())
        fail("not one row number per row");
    std::unordered_set<std::string_view> seen;
    for (const std::string& header : table.headers) {
        if (!seen.insert(header).second)
            fail("repeated header '" + header + "'");
        if (!is_utf8(header))
            fail("a header that is no UTF-8");
    }
    std::uint32_t previous = table.header_row_number;
    for (std::size_t r = 0; r < table.row_count(); ++r) {
        // A record begins after at least one line end, and no file has more lines than bytes.
        if (table.row_numbers[r] <= previous || table.row_numbers[r] > input_size + 1)
            fail("row numbers out of order or beyond the file's lines");
        previous = table.row_numbers[r];
        bool all_empty = true;
        for (const yov::CellView cell : table.row(r)) {
            if (cell.is_empty())
                continue;
            all_empty = false;
            if (!cell.is_text())
                fail("a field was read as something other than text");
            if (cell.as_text().empty())
                fail("an empty field was read as the empty text");
            if (!is_utf8(cell.as_text()))
                fail("a text that is no UTF-8");
        }
        if (all_empty)
            fail("an entirely empty row " + std::to_string(r) + " was given");
    }
    std::ostringstream out;
    static_cast<void>(yov::detect_column_names(table, "main", out));
}

// A read's table, or its error.
struct Read {
    std::optional<yov::Table> table;
    std::string error;
};

Read read_csv(const std::string& path, std::size_t stretch_bytes, unsigned threads) {
    try {
        return {yov::read_csv_file(path, yov::ReaderLimits{}, yov::no_progress(), stretch_bytes,
                                   threads),
                {}};
    } catch (const yov::Error& error) {
        return {std::nullopt, error.what()};
    }
}

bool same_tables(const yov::Table& a, const yov::Table& b) {
    return a.sheet_name == b.sheet_name && a.header_row_number == b.header_row_number &&
           a.first_column == b.first_column && a.headers == b.headers &&
           a.row_numbers == b.row_numbers && a.cells == b.cells;
}

void compare_stretches(const std::string& path, std::size_t stretch_bytes) {
    const Read serial = read_csv(path, 0, 1);
    const Read stretched = read_csv(path, stretch_bytes, 3);
    if (serial.error != stretched.error)
        fail("the read in stretches failed otherwise: '" + stretched.error + "' for '" +
             serial.error + "'");
    if (serial.table && !same_tables(*serial.table, *stretched.table))
        fail("the read in stretches gave another table");
}

// The lowest free file descriptor: it moves up when a read leaves a file open.
int lowest_free_descriptor() {
    const int probe = dup(STDERR_FILENO);
    if (probe < 0)
        fail("cannot probe the file descriptors");
    close(probe);
    return probe;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static yov::fuzz::InputFile input(".csv");
    const std::string& path = input.write(data, size);
    const int free_descriptor = lowest_free_descriptor();
    try {
        check_table(yov::read_excel_file(path), size);
    } catch (const yov::Error& error) {
        if (std::string_view(error.what()).rfind("Error reading Excel file: ", 0) != 0) {
            fail(std::string("an error without the reading prefix: ") + error.what());
        }
    } catch (const std::exception& other) {
        fail(std::string("an exception other than yov::Error: ") + other.what());
    } catch (...) {
        fail("an exception of no standard type");
    }
    try {
        const std::size_t stretch_bytes = 1 + (size > 0 ? data[size - 1] % 16 : 0);
        compare_stretches(path, stretch_bytes);
        // The same input with its lines ending in CR alone, where the stretches are cut at CR.
        std::string cr_only(reinterpret_cast<const char*>(data), size);
        if (cr_only.find('\n') != std::string::npos) {
            std::replace(cr_only.begin(), cr_only.end(), '\n', '\r');
            compare_stretches(
                input.write(reinterpret_cast<const std::uint8_t*>(cr_only.data()), cr_only.size()),
                stretch_bytes);
        }
    } catch (const std::exception& other) {
        fail(std::string("an exception other than yov::Error: ") + other.what());
    }
    if (lowest_free_descriptor() != free_descriptor)
        fail("a file was left open");
    return 0;
}
