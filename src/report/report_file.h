#pragma once

#include <filesystem>

#include "report_rows.h"
#include "workbook/progress.h"

namespace yov {

// Writes the PalletView workbook into the existing folder of preferred_path through a temporary
// file there, and gives the path it was written to. Once complete the file takes the name of
// preferred_path, or "<stem> (2)<ext>", "(3)", ... when that name is taken: the first name that
// is free at the moment of the rename, which never replaces a file. Throws Error with the
// reason on any failure, Stopped on a requested stop; the temporary file is then removed.
std::filesystem::path write_report_file(const ReportRows& rows,
                                        const std::filesystem::path& preferred_path,
                                        Progress& progress);

}  // namespace yov
