/*
 * Builds the files and folders that tests work on: temporary folders, workbooks, zip archives and
 * raw files. The writers share one way of failing: they record a test failure, which names the
 * problem in the test report, and then throw, so the test does not go on with a broken file. Both
 * libraries collect the content first and write the file when the workbook or archive is closed,
 * so that last call is checked as well.
 */
#include "test_files.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <random>
#include <stdexcept>

namespace yov::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    for (;;) {
        auto candidate = fs::temp_directory_path() /
                         ("yov-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
        // create_directory gives false when the folder already exists, so a name in use leads to
        // another round with a new number and counter. Other errors throw.
        if (fs::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave read-only files and folders behind; make them writable so they go.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        // The iterator enters a folder only on increment, so a folder gets its permissions back
        // before the walk tries to read it.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // The walk does not visit the top folder itself, and removing its entries needs write
    // permission on it.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

namespace {

void check(lxw_error err, const char* what) {
    if (err != LXW_NO_ERROR) {
        ADD_FAILURE() << what << ": " << lxw_strerror(err);
        throw std::runtime_error(what);
    }
}

}  // namespace

void write_xlsx(const std::string& path, const std::vector<TestSheet>& sheets) {
    lxw_workbook* wb = workbook_new(path.c_str());
    if (wb == nullptr) {
        ADD_FAILURE() << "workbook_new failed for " << path;
        throw std::runtime_error("workbook_new");
    }
    lxw_format* date_format = workbook_add_format(wb);
    format_set_num_format(date_format, "yyyy-mm-dd hh:mm:ss");
    for (const auto& sheet : sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.name.c_str());
        for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
            for (std::size_t c = 0; c < sheet.rows[r].size(); ++c) {
                const CellValue& v = sheet.rows[r][c];
                // Rows and columns count from 0 in libxlsxwriter as in the vectors, so rows[2][1]
                // becomes cell B3.
                auto row = static_cast<lxw_row_t>(r);
                auto col = static_cast<lxw_col_t>(c);
                switch (v.kind()) {
                    case CellValue::Kind::empty:
                        break;
                    case CellValue::Kind::number:
                        check(worksheet_write_number(ws, row, col, v.as_number(), nullptr),
                              "write number");
                        break;
                    case CellValue::Kind::text:
                        check(worksheet_write_string(ws, row, col, v.as_text().c_str(), nullptr),
                              "write string");
                        break;
                    case CellValue::Kind::datetime:
                        // The file stores a date-time as a plain number, and only the format marks
                        // it as a date: 1.5 shows as 1900-01-01 12:00:00.
                        check(worksheet_write_number(ws, row, col, v.as_datetime_serial(),
                                                     date_format),
                              "write date-time");
                        break;
                    case CellValue::Kind::boolean:
                        check(worksheet_write_boolean(ws, row, col, v.as_boolean(), nullptr),
                              "write boolean");
                        break;
                }
            }
        }
    }
    // Writes the file and frees the workbook, so wb and its sheets and formats must not be used
    // afterwards. A path that cannot be written shows up here.
    check(workbook_close(wb), "workbook_close");
}

void write_xlsx(const std::string& path, const std::vector<std::vector<CellValue>>& rows,
                const std::string& sheet_name) {
    write_xlsx(path, std::vector<TestSheet>{TestSheet{sheet_name, rows}});
}

void write_zip(const std::string& path,
               const std::vector<std::pair<std::string, std::string>>& entries) {
    int err = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (archive == nullptr) {
        ADD_FAILURE() << "zip_open failed for " << path;
        throw std::runtime_error("zip_open");
    }
    // The loop must bind by reference: the sources point into the caller's strings, which live
    // until zip_close, while copies would be gone after each round.
    for (const auto& [name, content] : entries) {
        // libzip copies the data only at zip_close, so the source must not free it before.
        zip_source_t* src = zip_source_buffer(archive, content.data(), content.size(), 0);
        // zip_file_add takes over the source only when it succeeds, so a failure has to free it
        // here; zip_source_free accepts null. A repeated entry name also ends here, as no
        // overwrite flag is given.
        if (src == nullptr || zip_file_add(archive, name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            zip_discard(archive);
            ADD_FAILURE() << "zip_file_add failed for " << name;
            throw std::runtime_error("zip_file_add");
        }
    }
    // A failed zip_close leaves the archive open, so its error text can still be read before
    // zip_discard frees it.
    if (zip_close(archive) != 0) {
        ADD_FAILURE() << "zip_close failed: " << zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error("zip_close");
    }
}

std::vector<std::string> files_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) {
        names.push_back(item.path().filename().string());
    }
    // A directory iterator gives no particular order, so sorting lets tests compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open is caught here too, because writing to a stream that did not open leaves it in
    // an error state.
    if (!out) {
        ADD_FAILURE() << "cannot write " << path;
        throw std::runtime_error("write_bytes");
    }
}

}  // namespace yov::test
