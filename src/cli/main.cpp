#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "app/app_state.h"
#include "app/platform.h"
#include "app/run_driver.h"
#include "arguments.h"
#include "console_view.h"
#include "progress_bar.h"
#include "stop_signals.h"
#include "workbook/device_names.h"
#include "workbook/utf8_path.h"

namespace {

using namespace yov;

constexpr int kWrongArguments = 2;

int wrong_arguments(const std::string& reason) {
    std::cerr << "yov-analyze: " << reason << "\n\n" << cli::usage_text();
    return kWrongArguments;
}

// A stock file that is not there is a mistyped path, which must not pass as a run without
// stock. One whose status cannot be read, or a device, is left to the run, which warns about it.
bool stock_file_missing(const std::string& path) {
#ifdef _WIN32
    // Windows reports a device name as a missing file.
    if (is_windows_device_name(path))
        return false;
#endif
    std::error_code ec;
    return std::filesystem::status(path_from_utf8(path), ec).type() ==
           std::filesystem::file_type::not_found;
}

// Everything printed must have reached standard output (a full disk, a closed pipe end): a
// script that reads the last line would otherwise take a truncated one for the report path.
bool standard_output_written() {
    std::cout.flush();
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (std::cout && flushed && !std::ferror(stdout))
        return true;
    std::cerr << "yov-analyze: cannot write to standard output";
    if (error != 0)
        std::cerr << ": " << std::strerror(error);
    std::cerr << std::endl;
    return false;
}

int exit_code(const RunOutcome& outcome) {
    if (outcome.result == RunOutcome::Kind::stopped) {
        // As a shell reports a program ended by the signal.
        return 128 + cli::stop_signal_received();
    }
    return outcome.result == RunOutcome::Kind::completed && outcome.report_path ? 0 : 1;
}

int run(const cli::RunArguments& args) {
    if (args.stock_file && stock_file_missing(*args.stock_file))
        return wrong_arguments("the stock pile workbook does not exist: " + *args.stock_file);

    AppState state;
    state.main_file = args.main_file;
    state.stock_file = args.stock_file;
    // Absolute, so that the summary and the last line name the folder and report wherever the
    // tool was started from.
    std::error_code ec;
    const std::filesystem::path folder =
        path_from_utf8(args.output_folder.value_or(default_export_folder()));
    const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
    state.output_path = path_to_utf8(ec ? folder : absolute);

    cli::catch_stop_signals();
    // The bar is drawn only on a terminal, so that what a script reads stays as it was; the
    // output streams then clear it before anything else is written.
    std::optional<cli::ProgressBar> bar;
    std::optional<cli::ClearingBuffer> out_buffer, err_buffer;
    std::ostream* out = &std::cout;
    std::ostream* err = &std::cerr;
    std::optional<std::ostream> clearing_out, clearing_err;
    if (stderr_is_terminal()) {
        bar.emplace(*std::cerr.rdbuf());
        out_buffer.emplace(*std::cout.rdbuf(), *bar);
        err_buffer.emplace(*std::cerr.rdbuf(), *bar);
        out = &clearing_out.emplace(&*out_buffer);
        err = &clearing_err.emplace(&*err_buffer);
    }

    cli::ConsoleView view(*out, *err, bar ? &*bar : nullptr);
    const RunOutcome outcome = run_analysis(state, view, *out, *err);
    if (bar)
        bar->clear();
    const int code = exit_code(outcome);
    if (code == 0)
        *out << *outcome.report_path << std::endl;
    out->flush();
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    return_large_blocks_when_freed();
    use_utf8_console();
    const cli::ParsedArguments parsed = cli::parse_arguments(utf8_arguments(argc, argv));
    int code = 0;
    if (std::holds_alternative<cli::HelpRequest>(parsed)) {
        std::cout << cli::usage_text();
    } else if (std::holds_alternative<cli::VersionRequest>(parsed)) {
        std::cout << "yov-analyze (PalletView) " << YOV_VERSION << '\n';
    } else if (const auto* error = std::get_if<cli::UsageError>(&parsed)) {
        code = wrong_arguments(error->reason);
    } else {
        code = run(std::get<cli::RunArguments>(parsed));
    }
    if (!standard_output_written() && code == 0)
        code = 1;
    return code;
}
