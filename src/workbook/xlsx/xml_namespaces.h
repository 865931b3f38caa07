#pragma once

#include <string_view>

namespace yov {

// SpreadsheetML elements, in the transitional or strict namespace. Elements without any
// namespace are taken too, as some generators write them.
inline bool is_spreadsheet_namespace(std::string_view ns) {
    return ns.empty() || ns == "http://schemas.openxmlformats.org/spreadsheetml/2006/main" ||
           ns == "http://purl.oclc.org/ooxml/spreadsheetml/main";
}

// The namespace of r:id attributes, transitional or strict.
inline bool is_relationships_namespace(std::string_view ns) {
    return ns == "http://schemas.openxmlformats.org/officeDocument/2006/relationships" ||
           ns == "http://purl.oclc.org/ooxml/officeDocument/relationships";
}

}  // namespace yov
