/*
 * Chooses the default export folder: a fixed path on Windows, elsewhere one under HOME, or under
 * /tmp without it.
 */
#include "app/app_state.h"

#include <cstdlib>
#include <filesystem>

namespace yov {

std::string default_export_folder() {
#ifdef _WIN32
    return "C:\\temp\\export";
#else
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0')
        return "/tmp/export";
    return (std::filesystem::path(home) / "temp" / "export").string();
#endif
}

}  // namespace yov
