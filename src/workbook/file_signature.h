#pragma once

#include <fstream>
#include <string>

namespace yov {

// Fails with Error, giving the reason, unless the regular file at path looks like a zip archive
// (a package): when it is unreadable, empty, a legacy .xls, an encrypted workbook or any other
// kind of file.
void require_zip_signature(const std::string& path);

// True when the file at path begins like a workbook container: a zip archive, or the compound
// file of a legacy .xls or an encrypted workbook. False too when it cannot be read.
bool has_workbook_signature(const std::string& path);

// The regular file at path opened for binary reading. Fails with Error when it cannot be
// opened.
std::ifstream open_for_reading(const std::string& path);

}  // namespace yov
