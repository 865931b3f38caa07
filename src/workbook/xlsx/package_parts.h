#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yov {

class ZipPackage;

// What a relationship points at, by the last segment of its type; both the transitional and
// the strict type URIs map to the same kind.
enum class RelationKind {
    office_document,
    worksheet,
    chartsheet,
    dialogsheet,
    macrosheet,
    shared_strings,
    styles,
    other
};

struct Relationship {
    std::string id;
    RelationKind kind = RelationKind::other;
    // The target's part name from the package root (resolved, without leading /).
    std::string target;
};

// The relationships of a part ("" for the package itself), from its .rels part; empty when that
// part does not exist. External targets are left out. Fails on malformed XML.
std::vector<Relationship> read_relationships(ZipPackage& package, std::string_view source_part);

// The target part name of a relationship target as given in the .rels of source_part.
std::string resolve_target(std::string_view source_part, std::string_view target);

struct SheetEntry {
    std::string name;
    std::string relationship_id;
};

struct WorkbookInfo {
    std::vector<SheetEntry> sheets;  // in the workbook's sheet order, hidden sheets included
    bool date1904 = false;
};

// The sheet list and date system of the workbook part. Fails when the part is missing, is no
// spreadsheet workbook, or holds malformed XML.
WorkbookInfo read_workbook_info(ZipPackage& package, const std::string& workbook_part);

// The name of the workbook part of the package. Fails with the reason when there is none
// (another kind of package, an OpenDocument file, a binary .xlsb workbook).
std::string find_workbook_part(ZipPackage& package);

}  // namespace yov
