/*
 * Builds the parts of an xlsx package as pairs of part name and content, and turns tables read
 * back from such packages into short texts that tests can compare. single_sheet wraps sheet data
 * with worksheet_xml and passes it to package_entries, which writes the workbook part, the
 * relationships and the optional shared strings and styles around it. The XML is joined from plain
 * strings without escaping, so what a caller passes must already be valid in its place, or be
 * broken on purpose. On the way back, shown_rows runs each cell through show.
 */
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "workbook/table.h"

// Hand-built workbook packages for structures that a spreadsheet writer would not produce.
namespace yov::test {

using Entries = std::vector<std::pair<std::string, std::string>>;

inline constexpr const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr const char* kRelNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Ends in a slash, unlike kRelNs, because the last segment of the type is appended directly:
// "worksheet" gives ".../relationships/worksheet".
inline constexpr const char* kRelTypes =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

inline std::string worksheet_xml(const std::string& sheet_data) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"") + kMainNs +
           "\"><sheetData>" + sheet_data + "</sheetData></worksheet>";
}

// Items are whole <si> elements. A cell with t="s" refers to them by position, counted from zero.
inline std::string shared_strings_xml(const std::string& items) {
    return std::string("<sst xmlns=\"") + kMainNs + "\">" + items + "</sst>";
}

// A styles part whose cell styles have the given number format ids, with custom codes.
inline std::string styles_xml(const std::vector<int>& xf_format_ids,
                              const std::vector<std::pair<int, std::string>>& codes = {}) {
    std::string xml = std::string("<styleSheet xmlns=\"") + kMainNs + "\"><numFmts>";
    for (const auto& [id, code] : codes) {
        // A code that holds double quotes must come in with them written as &quot;, or it would
        // end the attribute early.
        xml += "<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"" + code + "\"/>";
    }
    // The lone entry in cellStyleXfs has the date format 14 but is no cell style: a cell's s
    // attribute counts from zero in cellXfs. A reader that mixed up the two lists would see a date
    // at style 0.
    xml += "</numFmts><cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs><cellXfs>";
    // The position in xf_format_ids is the style index, so {0, 14} makes s="1" a date style.
    for (const int id : xf_format_ids)
        xml += "<xf numFmtId=\"" + std::to_string(id) + "\"/>";
    return xml + "</cellXfs></styleSheet>";
}

struct SheetPart {
    std::string name;
    std::string xml;                 // the part's content
    // Another value, such as "chartsheet", changes only the relationship type; the part still goes
    // under xl/worksheets.
    std::string type = "worksheet";  // the relationship type's last segment
};

// A package with the sheets in order at xl/worksheets/part<i>.xml, and optional shared
// strings, styles and <workbookPr> attributes.
inline Entries package_entries(const std::vector<SheetPart>& sheets,
                               const std::string& shared_strings = "",
                               const std::string& styles = "",
                               const std::string& workbook_pr_attributes = "") {
    Entries entries;
    entries.emplace_back(
        "_rels/.rels",
        std::string("<Relationships "
                    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"") +
            kRelTypes + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    std::string workbook = std::string("<workbook xmlns=\"") + kMainNs + "\" xmlns:r=\"" + kRelNs +
                           "\"><workbookPr " + workbook_pr_attributes + "/><sheets>";
    std::string rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        // Sheet ids start at rId10 so that they can't collide with rId1 and rId2, which the shared
        // strings and styles take below. The first sheet gets rId10, part0.xml and sheetId 1.
        const std::string id = "rId" + std::to_string(i + 10);
        // Relative to xl/, the folder of workbook.xml, which is why the entry's own name gets
        // "xl/" in front and the Target does not.
        const std::string part = "worksheets/part" + std::to_string(i) + ".xml";
        workbook += "<sheet name=\"" + sheets[i].name + "\" sheetId=\"" + std::to_string(i + 1) +
                    "\" r:id=\"" + id + "\"/>";
        rels += "<Relationship Id=\"" + id + "\" Type=\"" + kRelTypes + sheets[i].type +
                "\" Target=\"" + part + "\"/>";
        entries.emplace_back("xl/" + part, sheets[i].xml);
    }
    // An empty text leaves out both the part and its relationship, so a present but empty part
    // can't be made this way.
    if (!shared_strings.empty()) {
        rels += std::string("<Relationship Id=\"rId1\" Type=\"") + kRelTypes +
                "sharedStrings\" Target=\"sharedStrings.xml\"/>";
        entries.emplace_back("xl/sharedStrings.xml", shared_strings);
    }
    if (!styles.empty()) {
        rels += std::string("<Relationship Id=\"rId2\" Type=\"") + kRelTypes +
                "styles\" Target=\"styles.xml\"/>";
        entries.emplace_back("xl/styles.xml", styles);
    }
    // The workbook and its relationships come last because the loop and the optional parts above
    // add to both texts.
    entries.emplace_back("xl/workbook.xml", workbook + "</sheets></workbook>");
    entries.emplace_back("xl/_rels/workbook.xml.rels", rels + "</Relationships>");
    return entries;
}

// A package of one worksheet named Sheet1 with the given <sheetData> content.
inline Entries single_sheet(const std::string& sheet_data, const std::string& shared_strings = "",
                            const std::string& styles = "",
                            const std::string& workbook_pr_attributes = "") {
    return package_entries({{"Sheet1", worksheet_xml(sheet_data)}}, shared_strings, styles,
                           workbook_pr_attributes);
}

// A cell as a short text that shows kind and value: "n:7", "t:abc", "d:45000.5", "b:1", "-".
inline std::string show(CellView value) {
    // 17 significant digits tell any two different doubles apart. The longest such text has 24
    // characters, so with the two-character prefix it fits well within 64.
    char number[64];
    switch (value.kind()) {
        case CellValue::Kind::empty:
            return "-";
        case CellValue::Kind::number:
            std::snprintf(number, sizeof number, "n:%.17g", value.as_number());
            return number;
        case CellValue::Kind::datetime:
            std::snprintf(number, sizeof number, "d:%.17g", value.as_datetime_serial());
            return number;
        case CellValue::Kind::text:
            return "t:" + std::string(value.as_text());
        case CellValue::Kind::boolean:
            return value.as_boolean() ? "b:1" : "b:0";
    }
    return "?";
}

// The table's data rows, each cell shown.
inline std::vector<std::vector<std::string>> shown_rows(const Table& table) {
    std::vector<std::vector<std::string>> rows;
    for (std::size_t r = 0; r < table.row_count(); ++r) {
        // The reference stays valid while the row is filled, as rows grows again only in the next
        // round.
        auto& row = rows.emplace_back();
        for (const CellView cell : table.row(r))
            row.push_back(show(cell));
    }
    return rows;
}

}  // namespace yov::test
