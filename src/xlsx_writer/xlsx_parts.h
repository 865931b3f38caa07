#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace yov {

// What the package parts around the sheets need to know of one sheet.
struct SheetOutline {
    std::string name;
    std::size_t columns = 0;
    std::size_t rows = 0;  // header row included
};

// The fixed parts of a workbook whose sheets each have an autofilter over all their rows, as
// libxlsxwriter writes them, so that Excel opens the file as it opens that writer's files.
std::string content_types_xml(std::size_t sheet_count);
std::string root_relationships_xml();
std::string app_xml(const std::vector<SheetOutline>& sheets);
// Created and modified at utc_time.
std::string core_xml(const std::tm& utc_time);
std::string workbook_xml(const std::vector<SheetOutline>& sheets);
std::string workbook_relationships_xml(std::size_t sheet_count);
extern const std::string_view kThemeXml;

// "A" for column 0, "AA" for column 26.
std::string column_letters(std::size_t column);

}  // namespace yov
