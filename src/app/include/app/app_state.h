#pragma once

#include <optional>
#include <string>

namespace yov {

// The selection and the export folder. A run takes a copy when it starts, so a selection
// changed or cleared meanwhile does not reach it.
struct AppState {
    std::optional<std::string> main_file;
    std::optional<std::string> stock_file;
    std::string output_path;
};

// "C:\temp\export" on Windows; elsewhere "temp/export" in the home folder, or "/tmp/export"
// when there is no home folder.
std::string default_export_folder();

}  // namespace yov
