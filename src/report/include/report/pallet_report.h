#pragma once

#include <ctime>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "analysis/part_entries.h"
#include "analysis/skipped_rows.h"
#include "analysis/work_lists.h"
#include "workbook/progress.h"

namespace yov {

// "YOV_<YYYYmmdd_HHMMSS>_PalletView.xlsx" for a local time.
std::string report_file_name(const std::tm& local_time);

// Writes the PalletView workbook of the entries into the existing folder output_path, named
// after the local time ("(2)", "(3)", ... behind the name when it is taken), and gives its full
// path. Gives none, writing no file and printing nothing, for an empty list. Any
// failure prints "Could not create Pallet Report: <reason>" to out and a trace to err and gives
// none; no failure is passed on, and no partial report is left behind.
std::optional<std::string> create_pallet_report(const PartEntries& all_parts_for_print,
                                                const std::string& output_path, std::ostream& out,
                                                std::ostream& err);
// The same, reporting the rows written to progress. A requested stop is no failure: it
// prints nothing, removes the temporary file and passes Stopped on.
std::optional<std::string> create_pallet_report(const PartEntries& all_parts_for_print,
                                                const std::string& output_path, std::ostream& out,
                                                std::ostream& err, Progress& progress);
// The same, listing the rows of the main table that set matching left out on the sheet
// "Skipped rows" and printing their number after the color summary; without such rows the
// report and the printed lines are those above.
std::optional<std::string> create_pallet_report(const PartEntries& all_parts_for_print,
                                                const std::vector<SkippedRow>& skipped_rows,
                                                const std::string& output_path, std::ostream& out,
                                                std::ostream& err, Progress& progress);
// The same, with the work lists on the sheets "Moves" and "From stock" after those, each when
// its list has a line, and their numbers of lines printed after the skipped rows' when not 0.
std::optional<std::string> create_pallet_report(const PartEntries& all_parts_for_print,
                                                const std::vector<SkippedRow>& skipped_rows,
                                                const WorkLists& work_lists,
                                                const std::string& output_path, std::ostream& out,
                                                std::ostream& err, Progress& progress);

}  // namespace yov
