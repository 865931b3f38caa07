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
struct version_request {};

// What went wrong with the command line, for a line above the usage text.
struct usage_error {
    std::string reason;
};

using parsed_arguments = std::variant<run_arguments, help_request, version_request, usage_error>;

// Parses the arguments after the program name: MAIN with --stock FILE and --out DIR (or
// --stock=FILE, --out=DIR) before or after it, "--" ending the options; or --help / -h, or
// --version. Never fails; a wrong command line gives a usage_error.
parsed_arguments parse_arguments(const std::vector<std::string>& args);

// The usage text, ending in a line break.
std::string usage_text();

}  // namespace yov::cli
