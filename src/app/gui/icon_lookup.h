#pragma once

#include <filesystem>
#include <optional>

namespace yov {

// Where the window icon YOV.ico is. A program that runs in the folder it was built in uses
// the icon beside its main source file and nothing else; an installed or copied program (its
// package keeps the icon beside the executable) uses the one in its own folder. Gives nothing
// when no file is there; never fails.
std::optional<std::filesystem::path> find_window_icon(const std::filesystem::path& program_dir,
                                                      const std::filesystem::path& build_dir,
                                                      const std::filesystem::path& source_dir);

}  // namespace yov
