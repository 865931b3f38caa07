#include <filesystem>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "app_state.h"
#include "arguments.h"
#include "console_view.h"
#include "platform.h"
#include "run_driver.h"
#include "utf8_path.h"

int main(int argc, char** argv) {
    using namespace yov;
    use_utf8_console();
    const cli::parsed_arguments parsed = cli::parse_arguments(utf8_arguments(argc, argv));
    if (std::holds_alternative<cli::help_request>(parsed)) {
        std::cout << cli::usage_text();
        return 0;
    }
    if (const auto* error = std::get_if<cli::usage_error>(&parsed)) {
        std::cerr << "yov-analyze: " << error->reason << "\n\n" << cli::usage_text();
        return 2;
    }
    const auto& args = std::get<cli::run_arguments>(parsed);

    app_state state;
    state.main_file = args.main_file;
    state.stock_file = args.stock_file;
    // Absolute, so that the summary and the last line name the folder and report wherever the
    // tool was started from.
    std::error_code ec;
    const std::filesystem::path folder =
        path_from_utf8(args.output_folder.value_or(default_export_folder()));
    const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
    state.output_path = path_to_utf8(ec ? folder : absolute);

    cli::console_view view(std::cout, std::cerr);
    const run_outcome outcome = run_analysis(state, view, std::cout, std::cerr);
    if (outcome.result != run_outcome::kind::completed || !outcome.report_path)
        return 1;
    std::cout << *outcome.report_path << std::endl;
    return 0;
}
