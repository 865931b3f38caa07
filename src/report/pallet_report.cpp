/*
 * Turns part entries into a saved workbook and a printed summary. The shorter overloads of
 * create_pallet_report each supply one missing argument and call the next, so the work is done in
 * the last one. That one prepares the work list sheets, builds the report rows, writes the file
 * and only then prints the counts. A stop leaves it as an exception, while other standard
 * exceptions become a printed reason and an empty result.
 */
#include "report/pallet_report.h"

#include <ctime>
#include <filesystem>
#include <new>
#include <ostream>
#include <vector>

#include "part_progress.h"
#include "report_file.h"
#include "report_rows.h"
#include "work_list_sheets.h"
#include "workbook/error.h"
#include "workbook/utf8_path.h"

namespace yov {

namespace {

// "{'GREEN': 6, 'YELLOW': 3}": the counts of the codes in order of first appearance.
std::string color_summary(const ReportRows& rows) {
    // A vector searched from the front keeps the codes in order of first appearance, which a
    // sorted map would lose. Rows coded GREEN, YELLOW, GREEN give {'GREEN': 2, 'YELLOW': 1}.
    std::vector<std::pair<ColorValue, std::size_t>> counts;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ColorValue color = rows.entry(i).ColorCode;
        auto it = counts.begin();
        while (it != counts.end() && it->first != color) {
            ++it;
        }
        if (it == counts.end()) {
            counts.emplace_back(color, 1);
        } else {
            ++it->second;
        }
    }
    std::string out = "{";
    for (const auto& [color, count] : counts) {
        // A size of 1 means that only the opening brace is there, so the first pair gets no comma.
        if (out.size() > 1) {
            out += ", ";
        }
        out += "'";
        out += to_text(color);
        out += "': " + std::to_string(count);
    }
    return out + "}";
}

std::tm local_now() {
    const std::time_t now = std::time(nullptr);
    // Both calls below fill this caller-owned struct instead of the static one std::localtime
    // shares between threads. Note that their arguments come in opposite order.
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return local;
}

}  // namespace

std::string report_file_name(const std::tm& local_time) {
    char stamp[32];
    // strftime returns 0 when the text does not fit and then leaves the array's contents
    // unspecified, so the stamp is emptied before it is used as a string.
    if (std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local_time) == 0) {
        stamp[0] = '\0';
    }
    return std::string("YOV_") + stamp + "_PalletView.xlsx";
}

std::optional<std::string> create_pallet_report(const PartEntries& all_parts_for_print,
                                                const std::string& output_path, std::ostream& out,
                                                std::ostream& err) {
    return create_pallet_report(all_parts_for_print, output_path, out, err, no_progress());
}

std::optional<std::string> create_pallet_report(const PartEntries& all_parts_for_print,
                                                const std::string& output_path, std::ostream& out,
                                                std::ostream& err, Progress& progress) {
    return create_pallet_report(all_parts_for_print, {}, output_path, out, err, progress);
}

std::optional<std::string> create_pallet_report(const PartEntries& all_parts_for_print,
                                                const std::vector<SkippedRow>& skipped_rows,
                                                const std::string& output_path, std::ostream& out,
                                                std::ostream& err, Progress& progress) {
    return create_pallet_report(all_parts_for_print, skipped_rows, WorkLists(), output_path, out,
                                err, progress);
}

std::optional<std::string> create_pallet_report(const PartEntries& all_parts_for_print,
                                                const std::vector<SkippedRow>& skipped_rows,
                                                const WorkLists& work_lists,
                                                const std::string& output_path, std::ostream& out,
                                                std::ostream& err, Progress& progress) {
    if (all_parts_for_print.empty()) {
        return std::nullopt;
    }
    // Declared outside the try block so that the handlers can name the step that failed; it must
    // be updated before each new step begins.
    const char* stage = "build report rows";
    try {
        // The rows build counts one unit per entry; the writing that follows counts two per
        // report row and one per skipped row and work list line, at most what is assumed here
        // before the rows are known, so the bar never runs backwards.
        const std::uint64_t building = all_parts_for_print.size();
        // The work lists' sheets are sorted and measured on a thread of their own meanwhile.
        WorkListSheets work_list_sheets(all_parts_for_print, work_lists, progress);
        // For 10 entries, 3 skipped rows and 2 work list lines the total is 10 + 20 + 3 + 2 = 35.
        PartProgress build_progress(
            progress, 0, building + 2 * building + skipped_rows.size() + work_list_sheets.lines());
        const ReportRows rows(all_parts_for_print, skipped_rows, build_progress);
        // A list with entries can still yield no rows. Throwing here, ahead of write_report_file,
        // reports the reason through the handlers below.
        if (rows.empty()) {
            throw Error("no report rows: every entry is a box needed from stock");
        }
        stage = "write workbook";
        // The last argument, the number of entries, equals the units that the rows build counted.
        const std::filesystem::path path = write_report_file(
            rows, work_list_sheets, path_from_utf8(output_path) / report_file_name(local_now()),
            progress, building);
        // Printed after the write has returned, so a failed write never announces a created
        // report.
        out << "✅ Created PalletView with " << rows.size() << " items\n";
        out << "   Color summary: " << color_summary(rows) << "\n";
        if (!skipped_rows.empty()) {
            out << "   Rows not in the report: " << skipped_rows.size()
                << " (sheet Skipped rows)\n";
        }
        if (!work_lists.moves.empty()) {
            out << "   Boxes to move: " << work_lists.moves.size() << " (sheet Moves)\n";
        }
        if (!work_lists.from_stock.empty()) {
            out << "   Boxes from stock: " << work_lists.from_stock.size()
                << " (sheet From stock)\n";
        }
        return path_to_utf8(path);
    } catch (const Stopped&) {
        // This handler stands first so that a stop is passed on rather than printed as a failure.
        throw;
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so it must be caught before it; the general
        // handler would print the library's own wording instead.
        out << "Could not create Pallet Report: out of memory\n";
        err << "Traceback: create_pallet_report > " << stage << ": out of memory\n";
    } catch (const std::exception& e) {
        out << "Could not create Pallet Report: " << e.what() << "\n";
        err << "Traceback: create_pallet_report > " << stage << ": " << e.what() << "\n";
    }
    // Reached only after a failure was printed; the early return for an empty list gives the same
    // value silently.
    return std::nullopt;
}

}  // namespace yov
