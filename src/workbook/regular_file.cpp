#include "regular_file.h"

#include <filesystem>
#include <system_error>

#include "workbook/device_names.h"
#include "workbook/error.h"
#include "workbook/utf8_path.h"

namespace yov {

namespace {

namespace fs = std::filesystem;

const char* kind_of(fs::file_type type) {
    switch (type) {
        case fs::file_type::directory:
            return "folder";
        case fs::file_type::fifo:
            return "FIFO";
        case fs::file_type::character:
        case fs::file_type::block:
            return "device";
        case fs::file_type::socket:
            return "socket";
        default:
            return "special file";
    }
}

}  // namespace

void require_regular_file(const std::string& path) {
    if (path.empty())
        throw Error("No file selected");
#ifdef _WIN32
    // Windows reports these names as missing files, or opens the device.
    if (is_windows_device_name(path))
        throw Error("Not a file but a device: " + path);
#endif
    std::error_code ec;
    const fs::file_status status = fs::status(path_from_utf8(path), ec);
    if (status.type() == fs::file_type::not_found)
        throw Error("File not found: " + path);
    // A status that cannot be read (no permission on a parent folder) is left to the open,
    // whose message says why.
    if (ec || status.type() == fs::file_type::regular)
        return;
    throw Error(std::string("Not a file but a ") + kind_of(status.type()) + ": " + path);
}

}  // namespace yov
