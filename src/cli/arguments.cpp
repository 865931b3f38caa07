/*
 * Turns the argument list into a run, a help request, a version request or a usage error. One loop
 * reads the arguments from left to right and returns at the first one that settles the outcome, so
 * an earlier mistake wins over a later --help. Option values go through take_value, which shares
 * the loop's index and fills the fields of the run directly. That MAIN was given at all is checked
 * after the loop.
 */
#include "arguments.h"

#include <string_view>

namespace yov::cli {

namespace {

// Takes the value of an option that needs one, given as "--opt=VALUE" (inline) or as the next
// argument. A value may not be empty, since an empty path names no file or folder, nor begin
// with "--": that is the next option, the value being forgotten.
bool take_value(const std::vector<std::string>& args, std::size_t& i, std::string_view option,
                const std::optional<std::string>& inline_value, std::optional<std::string>& slot,
                std::string& reason) {
    // The slot itself records that the option was seen, so --stock=a --stock b is refused in
    // either spelling, before the second value is read.
    if (slot) {
        reason = std::string(option) + " given twice";
        return false;
    }
    std::string value;
    if (inline_value) {
        value = *inline_value;
    } else if (i + 1 < args.size()) {
        // Moving the caller's index makes the loop skip the value; otherwise the b of --stock b
        // would be taken for MAIN.
        value = args[++i];
    }
    // Also reached when the option is the last argument, as value then stays empty.
    if (value.empty()) {
        reason = std::string(option) + " needs a value";
        return false;
    }
    // Holds for the inline form too: --out=--x is refused, while a single dash as in -x passes.
    if (value.starts_with("--")) {
        reason = std::string(option) + " needs a value, not " + value;
        return false;
    }
    slot = std::move(value);
    return true;
}

}  // namespace

ParsedArguments parse_arguments(const std::vector<std::string>& args) {
    RunArguments run;
    std::optional<std::string> main_file;
    std::string reason;
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone - has size 1 and so counts as MAIN, not as an option.
        const bool is_option = !options_ended && arg.size() > 1 && arg.front() == '-';
        if (is_option) {
            if (arg == "--") {
                options_ended = true;
                continue;
            }
            if (arg == "--help" || arg == "-h")
                return HelpRequest{};
            if (arg == "--version")
                return VersionRequest{};
            // Only the first = splits, so --out=a=b gives the value a=b; without one, npos makes
            // substr copy the whole argument.
            const std::size_t equals = arg.starts_with("--") ? arg.find('=') : std::string::npos;
            const std::string name = arg.substr(0, equals);
            std::optional<std::string> inline_value;
            if (equals != std::string::npos)
                inline_value = arg.substr(equals + 1);
            std::optional<std::string>* slot = name == "--stock" ? &run.stock_file
                                               : name == "--out" ? &run.output_folder
                                                                 : nullptr;
            if (slot == nullptr)
                return UsageError{"unknown option " + arg};
            if (!take_value(args, i, name, inline_value, *slot, reason))
                return UsageError{reason};
        } else if (main_file) {
            return UsageError{"more than one main inventory workbook given"};
        } else if (arg.empty()) {
            return UsageError{"the main inventory workbook is an empty path"};
        } else {
            main_file = arg;
        }
    }
    if (!main_file)
        return UsageError{"no main inventory workbook given"};
    run.main_file = *main_file;
    return run;
}

// The exit statuses named here must agree with main.cpp, which returns 128 plus the signal number:
// 2 gives 130, 15 gives 143.
std::string usage_text() {
    return "Usage: yov-analyze MAIN [--stock FILE] [--out DIR]\n"
           "\n"
           "Analyses the inventory workbook MAIN, matches the boxes of every article into sets\n"
           "and writes the colour-coded PalletView report workbook.\n"
           "\n"
           "  --stock FILE  stock pile workbook whose boxes can complete sets\n"
           "  --out DIR     folder for the report (created when missing); by default\n"
           "                temp/export in the home folder, /tmp/export without one\n"
           "                (C:\\temp\\export on Windows)\n"
           "  --            ends the options: what follows is MAIN, even if it begins with -\n"
           "  -h, --help    print this text\n"
           "  --version     print the version\n"
           "\n"
           "Options go before or after MAIN; --stock=FILE and --out=DIR work too.\n"
           "On success the last line of the output is the path of the written report, named\n"
           "YOV_<date>_<time>_PalletView.xlsx, or ... (2).xlsx, (3), ... when that name is taken.\n"
           "Exit status: 0 report written, 1 no report (the run stopped or failed, or the output\n"
           "could not be written), 2 wrong arguments, 130 or 143 interrupted (SIGINT, SIGTERM).\n";
}

}  // namespace yov::cli
