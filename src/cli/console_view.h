#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "app/analysis_view.h"
#include "progress_bar.h"

namespace yov::cli {

// The analysis run on a console: status texts and the summary to out, warnings and errors to
// err as "title: message", the progress of a stage to bar when there is one. It has no buttons
// and no events, never asks (every question is answered no) and so never opens a folder. A
// stop is requested once SIGINT or SIGTERM came (see stop_signals.h).
class ConsoleView final : public AnalysisView {
  public:
    ConsoleView(std::ostream& out, std::ostream& err, ProgressBar* bar = nullptr)
        : out_(out), err_(err), bar_(bar) {}

    void set_status(std::string_view text, std::string_view color_key) override;
    void set_button_enabled(RunButton button, bool enabled) override;
    void set_run_button_background(std::string_view color_key) override;
    void process_pending_events() override;
    void show_warning(std::string_view title, std::string_view message) override;
    void show_error(std::string_view title, std::string_view message) override;
    bool ask_yes_no(std::string_view title, std::string_view message) override;
    void open_folder(const std::string& folder, const std::string& report) override;
    void set_progress(std::string_view stage, std::uint64_t done, std::uint64_t total) override;
    bool stop_requested() const override;

  private:
    std::ostream& out_;
    std::ostream& err_;
    ProgressBar* bar_;
};

}  // namespace yov::cli
