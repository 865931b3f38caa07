#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "workbook/progress.h"
#include "xlsx_styles.h"
#include "xlsx_writer/workbook_writer.h"

namespace yov {

// Takes a piece of sheet XML; may leave the string with any content.
using XmlSink = std::function<void(std::string&)>;

// Gives the XML part of the sheet to sink in pieces of about a megabyte, written on this
// thread alone, the first sheet of a workbook being the active one, its cell styles numbered
// in styles. The same XML as the workbook writer's. Adds its data rows to done (of total) as it
// reports them to progress; throws Stopped when a stop is requested.
void write_sheet_xml(const WorkbookSheet& sheet, bool active, StyleTable& styles,
                     const XmlSink& sink, Progress& progress, std::uint64_t& done,
                     std::uint64_t total);

}  // namespace yov
