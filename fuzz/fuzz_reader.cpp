// Arbitrary bytes as a workbook file. Reading either gives a well-formed table or fails with
// the reader's Error; a crash, a leak, undefined behaviour, any other exception, a hang,
// unbounded memory or a file left open is a fault. Run with -rss_limit_mb=2048 -timeout=10.

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_set>

#include "input_file.h"
#include "workbook/cell_value.h"
#include "workbook/column_detection.h"
#include "workbook/date_time.h"
#include "workbook/error.h"
#include "workbook/table.h"
#include "workbook/text_form.h"
#include "workbook/xlsx_reader.h"
#include "zip_mutator.h"

namespace {

// Each input is written to a file, read back with read_excel_file and walked by check_table. A
// broken rule ends in fail, whose abort makes libFuzzer report a crash and keep the input. New
// inputs come from mutate_package, which takes the place of libFuzzer's default mutation. The
// input file object is static and so shared by the runs of one process.
[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz_reader: %s\n", what.c_str());
    std::abort();
}

void check_table(const yov::Table& table) {
    // This test comes first because the next one divides by the column count.
    if (table.column_count() == 0)
        fail("a table without columns was given");
    if (table.cells.size() % table.column_count() != 0)
        fail("a ragged table was given");
    if (table.row_count() == 0)
        fail("a table without data rows was given");
    // The set holds views into the table's own headers, which outlive it here.
    std::unordered_set<std::string_view> seen;
    for (const std::string& header : table.headers) {
        if (!seen.insert(header).second)
            fail("repeated header '" + header + "'");
    }
    for (std::size_t r = 0; r < table.row_count(); ++r) {
        bool all_empty = true;
        for (const yov::CellView cell : table.row(r)) {
            all_empty = all_empty && cell.is_empty();
            if (cell.kind() == yov::CellValue::Kind::number && !std::isfinite(cell.as_number())) {
                fail("a number that is not finite");
            }
            if (cell.kind() == yov::CellValue::Kind::datetime) {
                const double serial = cell.as_datetime_serial();
                // Written as a negated range so that NaN, which fails both comparisons, is
                // reported too.
                if (!(serial >= 0 && serial < yov::kLastDateTimeSerial)) {
                    fail("a date-time serial out of range");
                }
            }
            // The text is dropped; the call is made so that a crash or exception in forming it
            // shows up.
            static_cast<void>(yov::text_form(cell));
        }
        if (all_empty)
            fail("an entirely empty row " + std::to_string(r) + " was given");
    }
    std::ostringstream out;
    static_cast<void>(yov::detect_column_names(table, "main", out));
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned seed) {
    return yov::fuzz::mutate_package(data, size, max_size, seed);
}

// The lowest free file descriptor: it moves up when a read leaves a file open.
int lowest_free_descriptor() {
    // dup gives the lowest free number, and closing it at once leaves that number free for the
    // next probe.
    const int probe = dup(STDERR_FILENO);
    if (probe < 0)
        fail("cannot probe the file descriptors");
    close(probe);
    return probe;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static yov::fuzz::InputFile input;
    const std::string& path = input.write(data, size);
    // Taken after the write, so that only what the read itself leaves open can move it.
    const int free_descriptor = lowest_free_descriptor();
    try {
        check_table(yov::read_excel_file(path));
    } catch (const yov::Error& error) {
        // rfind from position 0 can match only at the start, so this is a prefix test.
        if (std::string_view(error.what()).rfind("Error reading Excel file: ", 0) != 0) {
            fail(std::string("an error without the reading prefix: ") + error.what());
        }
    } catch (const std::exception& other) {
        fail(std::string("an exception other than yov::Error: ") + other.what());
    } catch (...) {
        fail("an exception of no standard type");
    }
    // If 3 was free before and the read kept it, the probe now gives 4.
    if (lowest_free_descriptor() != free_descriptor)
        fail("a file was left open");
    return 0;
}
