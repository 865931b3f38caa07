#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace yov::cli {

struct run_arguments {
    std::string main_file;
    std::optional<std::string> stock_file;
    std::optional<std::string> output_folder;
};

struct help_request {};

// What went wrong with the command line, for a line above the usage text.
struct usage_error {
    std::string reason;
};

using parsed_arguments = std::variant<run_arguments, help_request, usage_error>;

// Parses the arguments after the program name: MAIN [--stock FILE] [--out DIR] in any order,
// or --help / -h. Never fails; a wrong command line gives a usage_error.
parsed_arguments parse_arguments(const std::vector<std::string>& args);

// The usage text, ending in a line break.
std::string usage_text();

}  // namespace yov::cli
