/*
 * Collects the distinct cell formats of a workbook and renders them as a SpreadsheetML style
 * sheet. index_of hands out positions in styles_, and styles_xml writes one cellXfs entry per
 * position, so the number a cell carries selects its own entry. The sheet must therefore be
 * rendered after the last index_of call that adds a style. Fonts, fills and the number format are
 * worked out from styles_ during rendering, and nothing else is kept between calls.
 */
#include "xlsx_styles.h"

#include <algorithm>
#include <cstdio>

namespace yov {

namespace {

constexpr const char* kDateTimeFormat = "yyyy-mm-dd hh:mm:ss";
constexpr int kDateTimeFormatId = 164;  // the first number not taken by a built-in format
// The two fills every workbook starts with.
constexpr int kBuiltInFills = 2;

// The alpha byte is fixed at FF and bits above the low 24 are dropped, so 0x00FF00 gives
// "FF00FF00".
std::string argb(std::uint32_t rgb) {
    char text[16];
    std::snprintf(text, sizeof text, "FF%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
    return text;
}

std::string font_xml(bool bold) {
    return std::string("<font>") + (bold ? "<b/>" : "") +
           "<sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/><family val=\"2\"/>"
           "<scheme val=\"minor\"/></font>";
}

}  // namespace

// Styles match only when all four fields are equal. The default style is in the list from the
// start, so it gets 0 and the first different style gets 1.
int StyleTable::index_of(const CellStyle& style) {
    const auto it = std::find(styles_.begin(), styles_.end(), style);
    if (it != styles_.end()) {
        return static_cast<int>(it - styles_.begin());
    }
    styles_.push_back(style);
    return static_cast<int>(styles_.size() - 1);
}

std::string StyleTable::styles_xml() const {
    const bool any_date_time =
        std::any_of(styles_.begin(), styles_.end(), [](const CellStyle& s) { return s.date_time; });
    const bool any_bold =
        std::any_of(styles_.begin(), styles_.end(), [](const CellStyle& s) { return s.bold; });
    // Fills numbered in order of the first style that uses them.
    std::vector<std::uint32_t> fills;
    for (const CellStyle& s : styles_) {
        if (s.filled && std::find(fills.begin(), fills.end(), s.fill_rgb) == fills.end()) {
            fills.push_back(s.fill_rgb);
        }
    }

    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    if (any_date_time) {
        xml += "<numFmts count=\"1\"><numFmt numFmtId=\"" + std::to_string(kDateTimeFormatId) +
               "\" formatCode=\"" + kDateTimeFormat + "\"/></numFmts>";
    }
    // The regular font is written first and takes number 0; the bold one, if present, is number 1.
    // The fontId values below rely on this order.
    xml += "<fonts count=\"" + std::to_string(any_bold ? 2 : 1) + "\">" + font_xml(false);
    if (any_bold) {
        xml += font_xml(true);
    }
    xml += "</fonts><fills count=\"" + std::to_string(kBuiltInFills + fills.size()) +
           "\"><fill><patternFill patternType=\"none\"/></fill>"
           "<fill><patternFill patternType=\"gray125\"/></fill>";
    // These follow the two built-in fills, so the first distinct colour becomes fill 2 and the
    // second fill 3.
    for (const std::uint32_t rgb : fills) {
        const std::string color = argb(rgb);
        xml += "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"" + color +
               "\"/><bgColor rgb=\"" + color + "\"/></patternFill></fill>";
    }
    xml +=
        "</fills><borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border>"
        "</borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
        "borderId=\"0\"/></cellStyleXfs><cellXfs count=\"" +
        std::to_string(styles_.size()) + "\">";
    for (const CellStyle& s : styles_) {
        // For an unfilled style this position means nothing; it is used below only when s.filled
        // holds, and then the colour is sure to be in the list.
        const auto fill = std::find(fills.begin(), fills.end(), s.fill_rgb) - fills.begin();
        xml += "<xf numFmtId=\"" + std::to_string(s.date_time ? kDateTimeFormatId : 0) +
               "\" fontId=\"" + (s.bold ? "1" : "0") + "\" fillId=\"" +
               std::to_string(s.filled ? kBuiltInFills + fill : 0) + "\" borderId=\"0\" xfId=\"0\"";
        if (s.date_time) {
            xml += " applyNumberFormat=\"1\"";
        }
        if (s.bold) {
            xml += " applyFont=\"1\"";
        }
        if (s.filled) {
            xml += " applyFill=\"1\"";
        }
        xml += "/>";
    }
    xml +=
        "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
        "</cellStyles><dxfs count=\"0\"/><tableStyles count=\"0\" "
        "defaultTableStyle=\"TableStyleMedium9\" defaultPivotStyle=\"PivotStyleLight16\"/>"
        "</styleSheet>";
    return xml;
}

}  // namespace yov
