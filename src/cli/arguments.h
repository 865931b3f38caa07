#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace yov::cli {

struct RunArguments {
    std::string main_file;
    std::optional<std::string> stock_file;
    std::optional<std::string> output_folder;
};

struct HelpRequest {};
struct VersionRequest {};

// What went wrong with the command line, for a line above the usage text.
struct UsageError {
    std::string reason;
};

using ParsedArguments = std::variant<RunArguments, HelpRequest, VersionRequest, UsageError>;

// Parses the arguments after the program name: MAIN with --stock FILE and --out DIR (or
// --stock=FILE, --out=DIR) before or after it, "--" ending the options; or --help / -h, or
// --version. Never fails; a wrong command line gives a usage_error.
ParsedArguments parse_arguments(const std::vector<std::string>& args);

// The usage text, ending in a line break.
std::string usage_text();

}  // namespace yov::cli
