/*
 * Reduces a path to the bare upper-case stem of its last component, then compares that with the
 * fixed names and the numbered COM and LPT ports.
 */
#include "workbook/device_names.h"

#include <array>
#include <cctype>
#include <string>

namespace yov {

bool is_windows_device_name(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // "NUL.txt" and "nul.tar.gz" are the device too, and so are "NUL " and "NUL:".
    name = name.substr(0, name.find('.'));
    // Runs after the extension is cut, so "NUL .txt" is reduced to "NUL" too.
    while (!name.empty() && (name.back() == ' ' || name.back() == ':'))
        name.remove_suffix(1);
    std::string upper(name);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static constexpr std::array<std::string_view, 6> kNames{"NUL", "CON",    "PRN",
                                                            "AUX", "CONIN$", "CONOUT$"};
    for (const std::string_view device : kNames) {
        if (upper == device)
            return true;
    }
    // The length test comes first so that upper[3] exists; "COM1" matches, "COM0" and "COM10" do
    // not.
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
           upper[3] >= '1' && upper[3] <= '9';
}

}  // namespace yov
