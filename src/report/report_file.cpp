#include <cerrno>
#include <random>
#include <string>
#include <system_error>

#include "error.h"
#include "report_writer.h"
#include "utf8_path.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace yov {

namespace {

namespace fs = std::filesystem;

// A hidden name beside the report that no earlier run or other process uses.
fs::path temporary_path(const fs::path& final_path) {
    std::random_device random;
    const auto tag = (static_cast<unsigned long long>(random()) << 32) ^ random();
    fs::path name(".~");
    name += final_path.filename();
    name += ".";
    name += std::to_string(tag);
    name += ".tmp";
    return final_path.parent_path() / name;
}

// Puts the file's content on disk before the rename makes it the report, so that a crash
// cannot leave an empty report in place of the earlier one.
void flush_to_disk(const fs::path& path) {
#ifndef _WIN32
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0) {
        const std::error_code error(errno, std::generic_category());
        if (fd >= 0) {
            ::close(fd);
        }
        throw Error("cannot flush " + path_to_utf8(path) + ": " + error.message());
    }
    ::close(fd);
#else
    (void)path;
#endif
}

}  // namespace

void write_report_file(const report_rows& rows, const fs::path& final_path, Progress& progress) {
    std::error_code error;
    const fs::path folder = final_path.parent_path();
    if (!fs::is_directory(folder.empty() ? fs::path(".") : folder, error)) {
        throw Error("the export folder does not exist: " + path_to_utf8(folder));
    }
    const fs::path temporary = temporary_path(final_path);
    try {
        write_report_workbook(rows, temporary, progress);
        flush_to_disk(temporary);
        fs::rename(temporary, final_path, error);
        if (error) {
            throw Error("cannot replace " + path_to_utf8(final_path) + ": " + error.message());
        }
    } catch (...) {
        fs::remove(temporary, error);
        throw;
    }
}

}  // namespace yov
