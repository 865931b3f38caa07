/*
 * Picks the folder by comparing the real directories, not the spelling of their paths.
 */
#include "icon_lookup.h"

#include <system_error>

namespace yov {

std::optional<std::filesystem::path> find_window_icon(const std::filesystem::path& program_dir,
                                                      const std::filesystem::path& build_dir,
                                                      const std::filesystem::path& source_dir) {
    std::error_code ec;
    // A folder that cannot be compared, such as a build folder absent on this machine, counts as
    // different and leads to program_dir.
    const bool in_build_tree = std::filesystem::equivalent(program_dir, build_dir, ec);
    const auto icon = (in_build_tree ? source_dir : program_dir) / "YOV.ico";
    if (!std::filesystem::is_regular_file(icon, ec))
        return std::nullopt;
    return icon;
}

}  // namespace yov
