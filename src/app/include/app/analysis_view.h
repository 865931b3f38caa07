#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace yov {

enum class RunButton { main_file_btn, stock_file_btn, run_btn };

// The title of the warning that a folder which could not be opened gives.
inline constexpr std::string_view open_folder_warning = "Open Folder Warning";

// What the analysis run needs of a front end: the window, the console, or a test's recorder.
class AnalysisView {
  public:
    virtual ~AnalysisView() = default;

    // The status line: text and a palette color key ("warning", "success", "accent").
    virtual void set_status(std::string_view text, std::string_view color_key) = 0;
    virtual void set_button_enabled(RunButton button, bool enabled) = 0;
    // The background of START ANALYSIS, as a palette color key.
    virtual void set_run_button_background(std::string_view color_key) = 0;
    // Lets the toolkit handle queued repaints and input, then returns.
    virtual void process_pending_events() = 0;
    // Modal dialogs; each returns when the user has closed it.
    virtual void show_warning(std::string_view title, std::string_view message) = 0;
    virtual void show_error(std::string_view title, std::string_view message) = 0;
    virtual bool ask_yes_no(std::string_view title, std::string_view message) = 0;
    // Shows folder in the desktop's file manager, with report selected where the desktop can,
    // and returns without waiting for it. Throws Error with the reason when the file manager
    // cannot be started; a failure that shows only later the view reports itself, as the same
    // warning.
    virtual void open_folder(const std::string& folder, const std::string& report) = 0;
    // How far the current stage is: done of total units (bytes, articles, rows; total 0 when
    // not known). stage names it ("Reading main workbook", ...). Called by the thread that
    // runs the stage.
    virtual void set_progress(std::string_view stage, std::uint64_t done, std::uint64_t total) = 0;
    // True once the user asked the running analysis to stop. May be called from any thread.
    virtual bool stop_requested() const = 0;
};

}  // namespace yov
