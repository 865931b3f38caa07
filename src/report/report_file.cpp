#include "report_file.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>

#include "report_writer.h"
#include "workbook/error.h"
#include "workbook/utf8_path.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace yov {

namespace {

namespace fs = std::filesystem;

// Names tried after the preferred one before giving up.
constexpr unsigned kLastNumber = 9999;

// A hidden name beside the report that no earlier run or other process uses. It is shorter
// than any report name, so that wherever the report's full path fits, this one fits too.
fs::path temporary_path(const fs::path& folder) {
    std::random_device random;
    const auto tag = (static_cast<unsigned long long>(random()) << 32) ^ random();
    char name[32];
    std::snprintf(name, sizeof name, ".~YOV_%016llx.tmp", tag);
    return folder / name;
}

// preferred for number 1, else "<stem> (number)<extension>" beside it.
fs::path numbered_path(const fs::path& preferred, unsigned number) {
    if (number == 1)
        return preferred;
    fs::path name = preferred.stem();
    name += " (" + std::to_string(number) + ")";
    name += preferred.extension();
    return preferred.parent_path() / name;
}

[[noreturn]] void fail_rename(const fs::path& to, const std::error_code& error) {
    throw Error("cannot create " + path_to_utf8(to) + ": " + error.message());
}

// Puts the file's content on disk before the rename makes it the report, so that a crash
// cannot leave an empty report behind.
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
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool flushed = file != INVALID_HANDLE_VALUE && FlushFileBuffers(file);
    const std::error_code error(static_cast<int>(GetLastError()), std::system_category());
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!flushed)
        throw Error("cannot flush " + path_to_utf8(path) + ": " + error.message());
#endif
}

#ifdef _WIN32

// Renames from to to unless to exists; false when it does.
bool move_without_replacing(const fs::path& from, const fs::path& to) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH))
        return true;
    const DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
        return false;
    fail_rename(to, std::error_code(static_cast<int>(code), std::system_category()));
}

#else

std::error_code last_error() {
    return std::error_code(errno, std::generic_category());
}

// For file systems without hard links: an empty file made only if the name is free holds the
// name until the rename puts the report over it.
bool reserve_and_rename(const fs::path& from, const fs::path& to) {
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        fail_rename(to, last_error());
    }
    ::close(fd);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const std::error_code error = last_error();
        ::unlink(to.c_str());
        fail_rename(to, error);
    }
    return true;
}

// A hard link fails when the name exists, where a plain rename would replace it.
bool link_without_replacing(const fs::path& from, const fs::path& to) {
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST)
        return false;
    if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS)
        return reserve_and_rename(from, to);
    fail_rename(to, last_error());
}

// Renames from to to unless to exists; false when it does.
bool move_without_replacing(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    // Kernels and file systems (NFS, some FUSE ones) that do not know the flag.
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
        return link_without_replacing(from, to);
    fail_rename(to, last_error());
}

#endif

}  // namespace

fs::path write_report_file(const ReportRows& rows, const fs::path& preferred_path,
                           Progress& progress, std::uint64_t done_before) {
    const WorkLists none;
    WorkListSheets no_sheets(rows.entries(), none);
    return write_report_file(rows, no_sheets, preferred_path, progress, done_before);
}

fs::path write_report_file(const ReportRows& rows, WorkListSheets& work_lists,
                           const fs::path& preferred_path, Progress& progress,
                           std::uint64_t done_before) {
    std::error_code error;
    const fs::path folder = preferred_path.parent_path();
    if (!fs::is_directory(folder.empty() ? fs::path(".") : folder, error)) {
        throw Error("the export folder does not exist: " + path_to_utf8(folder));
    }
    const fs::path temporary = temporary_path(folder);
    try {
        write_report_workbook(rows, work_lists, temporary, progress, done_before);
        flush_to_disk(temporary);
        // The flush of a large report may take a while; a stop asked for meanwhile still
        // leaves no report.
        check_stop(progress);
        for (unsigned number = 1; number <= kLastNumber; ++number) {
            const fs::path candidate = numbered_path(preferred_path, number);
            if (move_without_replacing(temporary, candidate))
                return candidate;
        }
        throw Error("no free name for the report in " + path_to_utf8(folder) + ": " +
                    path_to_utf8(numbered_path(preferred_path, kLastNumber).filename()) +
                    " is taken too");
    } catch (...) {
        fs::remove(temporary, error);
        throw;
    }
}

}  // namespace yov
