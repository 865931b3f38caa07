#pragma once

#include <cstdint>
#include <filesystem>

#include "report_rows.h"
#include "work_list_sheets.h"
#include "workbook/progress.h"

namespace yov {

// Writes the PalletView workbook into the existing folder of preferred_path through a temporary
// file there, and gives the path it was written to. Once complete the file takes the name of
// preferred_path, or "<stem> (2)<ext>", "(3)", ... when that name is taken: the first name that
// is free at the moment of the rename, which never replaces a file. Throws Error with the
// reason on any failure, Stopped on a requested stop; the temporary file is then removed.
// Progress goes on from the done_before units of earlier steps of the stage.
std::filesystem::path write_report_file(const ReportRows& rows,
                                        const std::filesystem::path& preferred_path,
                                        Progress& progress, std::uint64_t done_before = 0);
// The same, with the sheets of the work lists, as built beside the rows.
std::filesystem::path write_report_file(const ReportRows& rows, WorkListSheets& work_lists,
                                        const std::filesystem::path& preferred_path,
                                        Progress& progress, std::uint64_t done_before = 0);

}  // namespace yov
