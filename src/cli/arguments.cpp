#include "arguments.h"

namespace yov::cli {

namespace {

// Takes the value of an option that needs one; a value may not be empty, since an empty path
// names no file or folder.
bool take_value(const std::vector<std::string>& args, std::size_t& i,
                std::optional<std::string>& slot, std::string& reason) {
    const std::string& option = args[i];
    if (slot) {
        reason = option + " given twice";
        return false;
    }
    if (i + 1 >= args.size() || args[i + 1].empty()) {
        reason = option + " needs a value";
        return false;
    }
    slot = args[++i];
    return true;
}

}  // namespace

parsed_arguments parse_arguments(const std::vector<std::string>& args) {
    run_arguments run;
    std::optional<std::string> main_file;
    std::string reason;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h")
            return help_request{};
        if (arg == "--stock") {
            if (!take_value(args, i, run.stock_file, reason))
                return usage_error{reason};
        } else if (arg == "--out") {
            if (!take_value(args, i, run.output_folder, reason))
                return usage_error{reason};
        } else if (arg.size() > 1 && arg.front() == '-') {
            return usage_error{"unknown option " + arg};
        } else if (main_file) {
            return usage_error{"more than one main inventory workbook given"};
        } else if (arg.empty()) {
            return usage_error{"the main inventory workbook is an empty path"};
        } else {
            main_file = arg;
        }
    }
    if (!main_file)
        return usage_error{"no main inventory workbook given"};
    run.main_file = *main_file;
    return run;
}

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
           "  -h, --help    print this text\n"
           "\n"
           "On success the last line of the output is the path of the written report.\n"
           "Exit status: 0 report written, 1 no report (the run stopped or failed), 2 wrong\n"
           "arguments.\n";
}

}  // namespace yov::cli
