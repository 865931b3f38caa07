#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace yov {

// Paths travel through the program as UTF-8 text. A std::string handed to std::filesystem::path
// as it is would be read in the ANSI code page on Windows, which cannot hold every file name.
inline std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string path_to_utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace yov
