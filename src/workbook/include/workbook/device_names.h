#pragma once

#include <string_view>

namespace yov {

// True when the path's last component is one of Windows' reserved device names (NUL, CON, PRN,
// AUX, CONIN$, CONOUT$, COM1-9, LPT1-9) in any case, with or without an extension or trailing
// blanks: on Windows such a path opens the device wherever the folder before it points.
bool is_windows_device_name(std::string_view path);

}  // namespace yov
