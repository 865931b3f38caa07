#pragma once

#include <string>

namespace yov {

// Fails with Error, giving the reason, unless the regular file at path looks like a zip archive
// (a package): when it is unreadable, empty, a legacy .xls, an encrypted workbook or any other
// kind of file.
void require_zip_signature(const std::string& path);

}  // namespace yov
