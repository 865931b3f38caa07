/*
 * Builds the small fixed parts of the workbook package as strings: content types, relationships,
 * document properties and the workbook part itself. The functions share no state and may be called
 * in any order, but their output must agree: a sheet at index i is part sheet(i+1).xml,
 * relationship rId(i+1) and sheetId i+1 wherever it is named. write_workbook adds the results to
 * the zip under the same paths that are spelled out here, so a renamed part has to change in both
 * places.
 */
#include "xlsx_parts.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace yov {

namespace {

constexpr const char* kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* kRelationshipsOpen =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
constexpr const char* kOfficeRelationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The arguments go into the attributes unescaped, so they must hold nothing XML reserves; callers
// pass literals and numbers. An id has to be unique only within its own relationships part.
std::string relationship(std::size_t id, const std::string& type, const std::string& target) {
    return "<Relationship Id=\"rId" + std::to_string(id) + "\" Type=\"" + type + "\" Target=\"" +
           target + "\"/>";
}

// The part name starts with a slash, counted from the package root, unlike relationship targets,
// which are relative. The type is only what follows the shared prefix.
std::string override_part(const std::string& part, const std::string& type) {
    return "<Override PartName=\"" + part + "\" ContentType=\"application/vnd.openxmlformats-" +
           type + "\"/>";
}

// Text in element content or an attribute value.
std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            // An apostrophe may stay as it is, since attributes here are delimited by double
            // quotes. The bytes of multi-byte UTF-8 characters pass through too.
            default:
                out += c;
        }
    }
    return out;
}

// A sheet name as a formula names it: quoted when it holds anything but letters, digits and
// underscores, a quote doubled.
std::string formula_sheet_name(const std::string& name) {
    // An empty name counts as not plain and comes out as two quotes.
    bool plain = !name.empty();
    for (const char c : name) {
        // isalnum is undefined for negative values, which a signed char gives for non-ASCII bytes.
        // Those bytes count as letters, so a UTF-8 name can stay unquoted.
        const auto u = static_cast<unsigned char>(c);
        plain = plain && (std::isalnum(u) || c == '_' || u >= 0x80);
    }
    if (plain) {
        return name;
    }
    // For example, Bob's becomes 'Bob''s'.
    std::string quoted = "'";
    for (const char c : name) {
        quoted += c;
        if (c == '\'') {
            quoted += '\'';
        }
    }
    return quoted + "'";
}

}  // namespace

// Takes a zero-based column: 0 gives A, 25 gives Z, 26 gives AA. These digits run from 1 to 26
// with no zero, hence the subtraction before both the remainder and the division. Column 27
// becomes 28: 27 % 26 = 1 gives B, then 27 / 26 = 1 gives A in front, so AB.
std::string column_letters(std::size_t column) {
    std::string letters;
    ++column;
    while (column > 0) {
        letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
        column = (column - 1) / 26;
    }
    return letters;
}

std::string content_types_xml(std::size_t sheet_count) {
    std::string xml = kXmlDeclaration;
    xml +=
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
    // Each override replaces the plain XML default for one part.
    xml += override_part("/docProps/app.xml", "officedocument.extended-properties+xml");
    xml += override_part("/docProps/core.xml", "package.core-properties+xml");
    xml += override_part("/xl/styles.xml", "officedocument.spreadsheetml.styles+xml");
    xml += override_part("/xl/theme/theme1.xml", "officedocument.theme+xml");
    xml += override_part("/xl/workbook.xml", "officedocument.spreadsheetml.sheet.main+xml");
    for (std::size_t i = 1; i <= sheet_count; ++i) {
        xml += override_part("/xl/worksheets/sheet" + std::to_string(i) + ".xml",
                             "officedocument.spreadsheetml.worksheet+xml");
    }
    return xml + "</Types>";
}

std::string root_relationships_xml() {
    std::string xml = kXmlDeclaration;
    xml += kRelationshipsOpen;
    xml += relationship(1, std::string(kOfficeRelationships) + "officeDocument", "xl/workbook.xml");
    xml += relationship(
        2, "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
        "docProps/core.xml");
    xml += relationship(3, std::string(kOfficeRelationships) + "extended-properties",
                        "docProps/app.xml");
    return xml + "</Relationships>";
}

std::string app_xml(const std::vector<SheetOutline>& sheets) {
    // Written twice, as the number of worksheets and as the size of the title vector, which must
    // match the entries the loop adds.
    const std::string count = std::to_string(sheets.size());
    std::string xml = kXmlDeclaration;
    xml +=
        "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "extended-properties\" xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "docPropsVTypes\"><Application>Microsoft Excel</Application><DocSecurity>0</DocSecurity>"
        "<ScaleCrop>false</ScaleCrop><HeadingPairs><vt:vector size=\"2\" baseType=\"variant\">"
        "<vt:variant><vt:lpstr>Worksheets</vt:lpstr></vt:variant><vt:variant><vt:i4>" +
        count +
        "</vt:i4></vt:variant></vt:vector></HeadingPairs><TitlesOfParts><vt:vector size=\"" +
        count + "\" baseType=\"lpstr\">";
    for (const SheetOutline& sheet : sheets) {
        xml += "<vt:lpstr>" + escaped(sheet.name) + "</vt:lpstr>";
    }
    xml +=
        "</vt:vector></TitlesOfParts><Company></Company><LinksUpToDate>false</LinksUpToDate>"
        "<SharedDoc>false</SharedDoc><HyperlinksChanged>false</HyperlinksChanged>"
        "<AppVersion>12.0000</AppVersion></Properties>";
    return xml;
}

// The time must already be UTC, as the Z is literal text and nothing is converted.
std::string core_xml(const std::tm& utc_time) {
    char stamp[32];
    // strftime returns 0 when the result does not fit and leaves the buffer's contents
    // unspecified, so it is made an empty string before being appended.
    if (std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc_time) == 0) {
        stamp[0] = '\0';
    }
    std::string xml = kXmlDeclaration;
    xml +=
        "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
        "core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:dcterms=\"http://purl.org/dc/terms/\" xmlns:dcmitype=\"http://purl.org/dc/"
        "dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:creator>"
        "</dc:creator><cp:lastModifiedBy></cp:lastModifiedBy><dcterms:created "
        "xsi:type=\"dcterms:W3CDTF\">";
    xml += stamp;
    xml += "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">";
    xml += stamp;
    xml += "</dcterms:modified></cp:coreProperties>";
    return xml;
}

std::string workbook_xml(const std::vector<SheetOutline>& sheets) {
    std::string xml = kXmlDeclaration;
    xml +=
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<fileVersion appName=\"xl\" lastEdited=\"4\" lowestEdited=\"4\" rupBuild=\"4505\"/>"
        "<workbookPr defaultThemeVersion=\"124226\"/><bookViews><workbookView xWindow=\"240\" "
        "yWindow=\"15\" windowWidth=\"16095\" windowHeight=\"9660\"/></bookViews><sheets>";
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const std::string id = std::to_string(i + 1);
        // The r:id must match the id that workbook_relationships_xml gives the same sheet.
        xml += "<sheet name=\"" + escaped(sheets[i].name) + "\" sheetId=\"" + id + "\" r:id=\"rId" +
               id + "\"/>";
    }
    xml += "</sheets><definedNames>";
    // The autofilter ranges in the reference writer's order: by the sheet's name as formulas
    // write it, quotes included, in ASCII lower case.
    std::vector<std::pair<std::string, std::size_t>> filters;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        std::string key = formula_sheet_name(sheets[i].name);
        for (char& c : key) {
            // Lowering by hand keeps the order independent of the locale and leaves UTF-8 bytes
            // alone. The key serves only for sorting; the name written below keeps its case.
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        filters.emplace_back(std::move(key), i);
    }
    // Equal keys fall back to the sheet index, so the order is deterministic. A quoted name sorts
    // before one starting with a letter or digit, as the apostrophe is lower in ASCII.
    std::sort(filters.begin(), filters.end());
    for (const auto& [key, i] : filters) {
        const SheetOutline& sheet = sheets[i];
        // localSheetId is the zero-based position, unlike the one-based sheetId. The name is
        // quoted for the formula first and escaped for XML second. The range must equal the
        // sheet's own autoFilter: 3 columns and 10 data rows have rows = 11, giving $A$1:$C$11. A
        // sheet needs at least one column, since columns - 1 would wrap at zero.
        xml += "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"" + std::to_string(i) +
               "\" hidden=\"1\">" + escaped(formula_sheet_name(sheet.name)) + "!$A$1:$" +
               column_letters(sheet.columns - 1) + "$" + std::to_string(sheet.rows) +
               "</definedName>";
    }
    xml += "</definedNames><calcPr calcId=\"124519\" fullCalcOnLoad=\"1\"/></workbook>";
    return xml;
}

std::string workbook_relationships_xml(std::size_t sheet_count) {
    std::string xml = kXmlDeclaration;
    xml += kRelationshipsOpen;
    for (std::size_t i = 1; i <= sheet_count; ++i) {
        xml += relationship(i, std::string(kOfficeRelationships) + "worksheet",
                            "worksheets/sheet" + std::to_string(i) + ".xml");
    }
    // Theme and styles take the ids after the sheets, so that sheet ids equal sheet numbers: with
    // 3 sheets they are rId4 and rId5. Targets are relative to the xl folder.
    xml += relationship(sheet_count + 1, std::string(kOfficeRelationships) + "theme",
                        "theme/theme1.xml");
    xml +=
        relationship(sheet_count + 2, std::string(kOfficeRelationships) + "styles", "styles.xml");
    return xml + "</Relationships>";
}

}  // namespace yov
