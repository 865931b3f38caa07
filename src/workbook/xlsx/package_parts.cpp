/*
 * Leads from a package to its workbook part and the sheets listed there. find_workbook_part starts
 * from the package's own relationships and falls back on the conventional name; read_workbook_info
 * then gives each sheet a relationship id, which refers to an entry of read_relationships for that
 * same part. Both readers stream a part through an XmlHandler that fills a result held by the
 * calling function. Relationship targets pass through resolve_target, so that they can be looked
 * up as part names.
 */
#include "package_parts.h"

#include <array>
#include <utility>

#include "workbook/error.h"
#include "xml_namespaces.h"
#include "xml_stream.h"
#include "zip_package.h"

namespace yov {

namespace {

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

bool ends_with_ci(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           iequals(text.substr(text.size() - suffix.size()), suffix);
}

// A type without a slash is compared whole, as npos + 1 wraps around to 0. Types not in the table
// give other rather than an error.
RelationKind relation_kind(std::string_view type) {
    const std::string_view last = type.substr(type.rfind('/') + 1);
    static constexpr std::array<std::pair<std::string_view, RelationKind>, 8> kKinds{{
        {"officeDocument", RelationKind::office_document},
        {"worksheet", RelationKind::worksheet},
        {"chartsheet", RelationKind::chartsheet},
        {"dialogsheet", RelationKind::dialogsheet},
        {"xlMacrosheet", RelationKind::macrosheet},
        {"xlIntlMacrosheet", RelationKind::macrosheet},
        {"sharedStrings", RelationKind::shared_strings},
        {"styles", RelationKind::styles},
    }};
    for (const auto& [name, kind] : kKinds) {
        if (iequals(last, name))
            return kind;
    }
    return RelationKind::other;
}

// Gives -1 for a character that is no hex digit, by which resolve_target tells a real escape from
// a stray percent sign.
int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The .rels part lies in a _rels folder beside its source: xl/workbook.xml gives
// xl/_rels/workbook.xml.rels. The package itself, with its empty name, has no slash and gives
// _rels/.rels.
std::string rels_part_of(std::string_view part) {
    const std::size_t slash = part.rfind('/');
    if (slash == std::string_view::npos)
        return "_rels/" + std::string(part) + ".rels";
    return std::string(part.substr(0, slash + 1)) + "_rels/" + std::string(part.substr(slash + 1)) +
           ".rels";
}

// Appends the usable relationships in document order, matching elements by local name in whatever
// namespace. It only borrows the source name and the output list, so both must outlive the parse.
class RelationshipsHandler : public XmlHandler {
  public:
    RelationshipsHandler(std::string_view source, std::vector<Relationship>& out)
        : source_(source), out_(out) {}

    void on_start(const XmlName& name, const char** attributes) override {
        if (name.local != "Relationship")
            return;
        const char* id = find_attribute(attributes, "Id");
        const char* type = find_attribute(attributes, "Type");
        const char* target = find_attribute(attributes, "Target");
        const char* mode = find_attribute(attributes, "TargetMode");
        // An entry that lacks one of these is passed over; it does not fail the whole part.
        if (id == nullptr || type == nullptr || target == nullptr)
            return;
        // An external target names something outside the package, so it has no part name to
        // resolve to.
        if (mode != nullptr && iequals(mode, "External"))
            return;
        out_.push_back({id, relation_kind(type), resolve_target(source_, target)});
    }
    void on_end(const XmlName&) override {}
    void on_text(std::string_view) override {}

  private:
    std::string_view source_;
    std::vector<Relationship>& out_;
};

// Reads the sheet list with the help of depth_, the number of open elements. After the increment
// in on_start the root stands at 1, sheets at 2 and a sheet at 3, so elements of the same names
// nested elsewhere are not taken for them.
class WorkbookHandler : public XmlHandler {
  public:
    WorkbookHandler(const std::string& part, WorkbookInfo& out) : part_(part), out_(out) {}

    void on_start(const XmlName& name, const char** attributes) override {
        // The count goes up before the namespace test below, because on_end lowers it for elements
        // of every namespace.
        if (depth_++ == 0) {
            if (name.local != "workbook" || !is_spreadsheet_namespace(name.ns)) {
                throw Error("The package is not a workbook: its main part " + part_ +
                            " holds no spreadsheet workbook");
            }
            return;
        }
        if (!is_spreadsheet_namespace(name.ns))
            return;
        if (name.local == "workbookPr") {
            const char* date1904 = find_attribute(attributes, "date1904");
            out_.date1904 =
                date1904 != nullptr && (iequals(date1904, "1") || iequals(date1904, "true"));
        } else if (name.local == "sheets" && depth_ == 2) {
            in_sheets_ = true;
        } else if (name.local == "sheet" && in_sheets_ && depth_ == 3) {
            SheetEntry entry;
            // Attributes come as name and value in turn, ended by a null. The id must be matched
            // by its namespace, since the prefix is the document's choice and a plain id would be
            // something else.
            for (const char** a = attributes; *a != nullptr; a += 2) {
                const XmlName attribute = split_xml_name(a[0]);
                if (attribute.ns.empty() && attribute.local == "name") {
                    entry.name = a[1];
                } else if (attribute.local == "id" && is_relationships_namespace(attribute.ns)) {
                    entry.relationship_id = a[1];
                }
            }
            // A sheet without a name or id is listed too, with that field empty, so the order and
            // number of the sheets stay those of the workbook.
            out_.sheets.push_back(std::move(entry));
        }
    }
    void on_end(const XmlName& name) override {
        // A count of 1 after the decrement means that only the root is still open, so this is the
        // end of the sheets element entered at depth 2.
        if (--depth_ == 1 && name.local == "sheets")
            in_sheets_ = false;
    }
    void on_text(std::string_view) override {}

  private:
    const std::string& part_;
    WorkbookInfo& out_;
    int depth_ = 0;
    bool in_sheets_ = false;
};

}  // namespace

// Decodes the target, puts the source's folder before it unless it starts with a slash, then
// resolves it segment by segment. From xl/workbook.xml, the target sheets/../a%20b.xml becomes
// xl/sheets/../a b.xml and then xl/a b.xml, while /xl/a.xml gives xl/a.xml.
std::string resolve_target(std::string_view source_part, std::string_view target) {
    std::string decoded;
    decoded.reserve(target.size());
    for (std::size_t i = 0; i < target.size(); ++i) {
        const char c = target[i];
        if (c == '%' && i + 2 < target.size() && hex_digit(target[i + 1]) >= 0 &&
            hex_digit(target[i + 2]) >= 0) {
            decoded.push_back(
                static_cast<char>(hex_digit(target[i + 1]) * 16 + hex_digit(target[i + 2])));
            i += 2;
        } else {
            decoded.push_back(c == '\\' ? '/' : c);
        }
    }
    std::string path;
    if (decoded.empty() || decoded.front() != '/') {
        const std::size_t slash = source_part.rfind('/');
        if (slash != std::string_view::npos)
            path = std::string(source_part.substr(0, slash + 1));
    }
    path += decoded;

    // The segments are views into path, which must not change from here on.
    std::vector<std::string_view> segments;
    const std::string_view whole(path);
    for (std::size_t begin = 0; begin <= whole.size();) {
        std::size_t end = whole.find('/', begin);
        if (end == std::string_view::npos)
            end = whole.size();
        const std::string_view segment = whole.substr(begin, end - begin);
        if (segment == "..") {
            // With no segment left to remove, a ".." has no effect, so the name never climbs above
            // the package root.
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        begin = end + 1;
    }
    std::string resolved;
    for (const std::string_view segment : segments) {
        if (!resolved.empty())
            resolved.push_back('/');
        resolved.append(segment);
    }
    return resolved;
}

std::vector<Relationship> read_relationships(ZipPackage& package, std::string_view source_part) {
    std::vector<Relationship> relationships;
    const std::string rels_part = rels_part_of(source_part);
    if (!package.contains(rels_part))
        return relationships;
    PartStream stream = package.open_part(rels_part, package.limits().small_part_bytes);
    RelationshipsHandler handler(source_part, relationships);
    parse_xml(stream, handler, package.limits().xml_depth);
    return relationships;
}

WorkbookInfo read_workbook_info(ZipPackage& package, const std::string& workbook_part) {
    WorkbookInfo info;
    PartStream stream = package.open_part(workbook_part, package.limits().small_part_bytes);
    WorkbookHandler handler(workbook_part, info);
    parse_xml(stream, handler, package.limits().xml_depth);
    return info;
}

// Returns the first of the declared and the conventional name that the package contains. All that
// follows the loop only chooses the error that best tells what the file is instead.
std::string find_workbook_part(ZipPackage& package) {
    std::vector<Relationship> relationships;
    try {
        relationships = read_relationships(package, "");
    } catch (const Error&) {
        // A damaged package relationship part still leaves the conventional workbook name.
    }
    std::string declared;
    for (const Relationship& relationship : relationships) {
        if (relationship.kind == RelationKind::office_document) {
            declared = relationship.target;
            break;
        }
    }
    const std::string conventional = "xl/workbook.xml";
    for (const std::string& candidate : {declared, conventional}) {
        // The declared name is empty when no office document relationship was found; a declared
        // part that does not exist leads on to the conventional name.
        if (candidate.empty() || !package.contains(candidate))
            continue;
        if (ends_with_ci(candidate, ".bin")) {
            throw Error("The binary .xlsb format is not supported (save the workbook as .xlsx)");
        }
        return candidate;
    }
    if (package.contains("xl/workbook.bin")) {
        throw Error("The binary .xlsb format is not supported (save the workbook as .xlsx)");
    }
    // OpenDocument packages state their type in a part of this name, which tells a spreadsheet
    // from their other documents.
    if (package.contains("mimetype")) {
        const std::string mimetype = package.read_small_part("mimetype");
        if (mimetype.find("opendocument.spreadsheet") != std::string::npos) {
            throw Error(
                "The OpenDocument spreadsheet format (.ods) is not supported (save the "
                "workbook as .xlsx)");
        }
        throw Error("The file is an OpenDocument file, not an .xlsx workbook");
    }
    if (!declared.empty())
        throw Error("Missing part: " + declared + " (the workbook part)");
    throw Error("The file is a zip archive without a workbook part, not an .xlsx workbook");
}

}  // namespace yov
