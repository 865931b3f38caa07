#pragma once

#include <string>

namespace yov {

// Fails with Error, giving the reason, unless path names an existing regular file (or a link to
// one). Looks only at the path's status, so a FIFO or a device is refused without being opened,
// which could block for ever or read without end.
void require_regular_file(const std::string& path);

}  // namespace yov
