#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "analysis_view.h"
#include "app_state.h"
#include "palette.h"

class QLabel;
class QPushButton;
class QWidget;

namespace yov {

class desktop_services;

// The application: the one window with its widgets, the selection of the two workbooks and
// the export folder. The window serves the analysis run as its view.
class YOVAnalyzer final : public analysis_view {
  public:
    // Builds the window with the toolkit's own dialogs. A QApplication must exist.
    YOVAnalyzer();
    // The same with other dialogs and file manager; services must outlive the object.
    explicit YOVAnalyzer(desktop_services& services);
    ~YOVAnalyzer() override;
    YOVAnalyzer(const YOVAnalyzer&) = delete;
    YOVAnalyzer& operator=(const YOVAnalyzer&) = delete;

    // Builds the widgets of the window and places them; called once by construction.
    void create_widgets();
    // The commands of the two Browse buttons: a file dialog, then the selection and its label.
    void import_main_file();
    void import_stock_file();
    // The command of CLEAR ALL: drops the selection and resets the labels and START ANALYSIS.
    void clear_all();
    // Sets START ANALYSIS and the status line from the selection.
    void check_ready_status();
    // The command of START ANALYSIS: one whole analysis run on the window's thread.
    void run_analysis();
    // Shows the window and runs the event loop until it is closed.
    void run();

    void set_status(std::string_view text, std::string_view color_key) override;
    void set_button_enabled(run_button button, bool enabled) override;
    void set_run_button_background(std::string_view color_key) override;
    void process_pending_events() override;
    void show_warning(std::string_view title, std::string_view message) override;
    void show_error(std::string_view title, std::string_view message) override;
    bool ask_yes_no(std::string_view title, std::string_view message) override;
    void open_folder(const std::string& path) override;
    void set_progress(std::string_view stage, std::uint64_t done, std::uint64_t total) override;
    bool stop_requested() const override;

    static constexpr const auto& colors = yov::colors;

    std::unique_ptr<QWidget> root;
    // main_file, stock_file and output_path.
    app_state state;
    QLabel* status_label = nullptr;
    QLabel* main_file_label = nullptr;
    QLabel* stock_file_label = nullptr;
    QPushButton* main_file_btn = nullptr;
    QPushButton* stock_file_btn = nullptr;
    QPushButton* run_btn = nullptr;
    QPushButton* clear_btn = nullptr;

  private:
    // The construction steps: window, icon, palette, selection, widgets.
    void construct();

    std::unique_ptr<desktop_services> own_services_;
    desktop_services& services_;
};

}  // namespace yov
