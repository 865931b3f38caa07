#pragma once

#include <cstdint>
#include <filesystem>

#include "analysis/work_lists.h"
#include "report_rows.h"
#include "work_list_sheets.h"
#include "workbook/progress.h"

namespace yov {

// Writes the PalletView workbook of the rows as the new file path, with the sheet "Skipped
// rows" after PalletView when the rows hold left-out rows. Throws Error with the reason on any
// failure, which may leave a partial file at path. Reports the rows measured, then the rows
// written, to progress, after the done_before units of earlier steps of the stage; throws
// Stopped when a stop is requested.
void write_report_workbook(const ReportRows& rows, const std::filesystem::path& path,
                           Progress& progress, std::uint64_t done_before = 0);
// The same, with the sheets "Moves" and "From stock" after those, each when its list has a
// line. The progress counts their rows written too.
void write_report_workbook(const ReportRows& rows, const WorkLists& work_lists,
                           const std::filesystem::path& path, Progress& progress,
                           std::uint64_t done_before = 0);
// The same, with the work lists' sheets as built beside the rows.
void write_report_workbook(const ReportRows& rows, WorkListSheets& work_lists,
                           const std::filesystem::path& path, Progress& progress,
                           std::uint64_t done_before = 0);

}  // namespace yov
