/*
 * Turns a file into a table, as delimited text or as a workbook. The overloads fill in default
 * limits or no_progress() and end in the one that takes all three arguments, which picks the route
 * and gives each Error its common prefix. The workbook route finds the workbook part, its sheet
 * list and its relationships, then tries the sheets in listed order until one yields a table.
 */
#include "workbook/xlsx_reader.h"

#include <algorithm>
#include <new>
#include <optional>

#include "csv_reader.h"
#include "file_signature.h"
#include "number_format.h"
#include "package_parts.h"
#include "regular_file.h"
#include "shared_strings.h"
#include "sheet_parser.h"
#include "workbook/error.h"
#include "workbook/reader_limits.h"
#include "zip_package.h"

namespace yov {

namespace {

// Gives the first match. The pointer leads into the vector, so it holds only while the vector
// lives unchanged.
const Relationship* find_relationship(const std::vector<Relationship>& relationships,
                                      RelationKind kind) {
    const auto it = std::find_if(relationships.begin(), relationships.end(),
                                 [kind](const Relationship& r) { return r.kind == kind; });
    return it == relationships.end() ? nullptr : &*it;
}

Table read_first_worksheet(const std::string& file_path, const ReaderLimits& limits,
                           Progress& progress) {
    ZipPackage package = ZipPackage::open(file_path, limits);
    const std::string workbook_part = find_workbook_part(package);
    const WorkbookInfo workbook = read_workbook_info(package, workbook_part);
    const std::vector<Relationship> relationships = read_relationships(package, workbook_part);

    // Strings and styles are read only once a worksheet is found to read.
    std::optional<SharedStrings> strings;
    std::optional<DateStyles> date_styles;
    // A sheet is tied to its part by relationship id. An id that leads nowhere, or a worksheet
    // whose part is absent, ends the read with an error, while a sheet of another kind is passed
    // over.
    for (const SheetEntry& sheet : workbook.sheets) {
        const auto relationship =
            std::find_if(relationships.begin(), relationships.end(),
                         [&sheet](const Relationship& r) { return r.id == sheet.relationship_id; });
        if (relationship == relationships.end()) {
            throw Error("The workbook does not say where sheet '" + sheet.name +
                        "' is stored (no relationship '" + sheet.relationship_id + "')");
        }
        if (relationship->kind != RelationKind::worksheet)
            continue;
        // Checked before the shared strings are read, so that a broken workbook fails early and
        // the message can name the sheet.
        if (!package.contains(relationship->target)) {
            throw Error("Missing part: " + relationship->target + " (worksheet '" + sheet.name +
                        "')");
        }
        // Strings and styles are set together, so this one test covers both, and later sheets
        // reuse them. A workbook without either part gets an empty default.
        if (!strings) {
            const Relationship* part =
                find_relationship(relationships, RelationKind::shared_strings);
            strings = part != nullptr && package.contains(part->target)
                          ? read_shared_strings(package, part->target, progress)
                          : SharedStrings();
            part = find_relationship(relationships, RelationKind::styles);
            date_styles = part != nullptr && package.contains(part->target)
                              ? read_date_styles(package, part->target)
                              : DateStyles();
        }
        const WorkbookContext context{*strings, *date_styles, workbook.date1904};
        // An empty result is no failure: the loop goes on to the next sheet.
        if (auto table =
                read_worksheet(package, relationship->target, sheet.name, context, progress)) {
            // Moved explicitly, since returning *table would copy the whole table out of the
            // optional.
            return std::move(*table);
        }
    }
    // Reached when the list is empty, holds no worksheet, or no worksheet gave a table.
    throw Error("No worksheets found in Excel file");
}

}  // namespace

Table read_excel_file(const std::string& file_path, const ReaderLimits& limits,
                      Progress& progress) {
    // Only Error and lack of memory are reworded; other exceptions, such as Stopped, reach the
    // caller as they are.
    try {
        require_regular_file(file_path);
        // Any bytes are some text, so the name decides; a workbook saved under such a name is
        // still read, or refused, as the workbook it is.
        if (has_delimited_text_name(file_path) && !has_workbook_signature(file_path))
            return read_csv_file(file_path, limits, progress);
        // Also taken by a file with a delimited-text name whose first bytes are those of a
        // workbook.
        return read_first_worksheet(file_path, limits, progress);
    } catch (const Error& error) {
        throw Error(std::string("Error reading Excel file: ") + error.what());
    } catch (const std::bad_alloc&) {
        throw Error("Error reading Excel file: Not enough memory to read the workbook");
    }
}

Table read_excel_file(const std::string& file_path, const ReaderLimits& limits) {
    return read_excel_file(file_path, limits, no_progress());
}

Table read_excel_file(const std::string& file_path, Progress& progress) {
    return read_excel_file(file_path, ReaderLimits{}, progress);
}

Table read_excel_file(const std::string& file_path) {
    return read_excel_file(file_path, ReaderLimits{}, no_progress());
}

}  // namespace yov
