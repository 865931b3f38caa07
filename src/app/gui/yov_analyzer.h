#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/analysis_view.h"
#include "app/app_state.h"
#include "call_queue.h"
#include "palette.h"

class QLabel;
class QObject;
class QProgressBar;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace yov {

class DesktopServices;

// The application: the one window with its widgets, the selection of the two workbooks and
// the export folder. The window serves the analysis run as its view: the run works on a
// worker thread and hands each of its calls to the window's thread through a queue that the
// window drains every few milliseconds (for dialogs the worker waits for the answer), so that
// the window keeps repainting and taking input. A file dropped onto the window is chosen as
// with Browse: onto the stock card as the stock file, anywhere else as the main file. The window
// is 800x650; where the work area of its screen cannot hold that, it takes what the work area
// holds and its form scrolls.
class YOVAnalyzer final : public AnalysisView {
  public:
    // Builds the window with the toolkit's own dialogs. A QApplication must exist.
    YOVAnalyzer();
    // The same with other dialogs and file manager; services must outlive the object.
    explicit YOVAnalyzer(DesktopServices& services);
    ~YOVAnalyzer() override;
    YOVAnalyzer(const YOVAnalyzer&) = delete;
    YOVAnalyzer& operator=(const YOVAnalyzer&) = delete;

    // Builds the widgets of the window and places them; called once by construction.
    void create_widgets();
    // The commands of the two Browse buttons: a file dialog, then the selection and its label.
    void import_main_file();
    void import_stock_file();
    // The command of CLEAR ALL: drops the selection and resets the labels and START ANALYSIS;
    // during a run it also stops the run, which then ends without a dialog or a report.
    void clear_all();
    // Sets START ANALYSIS and the status line from the selection.
    void check_ready_status();
    // The command of START ANALYSIS: starts one whole analysis run on a worker thread and
    // returns; nothing when a run is going.
    void run_analysis();
    // True from START ANALYSIS until the window has taken back the ended run.
    bool run_in_progress() const { return running_; }
    // Shows the window and runs the event loop until it is closed. Closing the window during
    // a run stops the run and closes once the worker has ended.
    void run();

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

    static constexpr const auto& colors = yov::colors;

    std::unique_ptr<QWidget> root;
    // main_file, stock_file and output_path.
    AppState state;
    QLabel* status_label = nullptr;
    QLabel* main_file_label = nullptr;
    QLabel* stock_file_label = nullptr;
    QPushButton* main_file_btn = nullptr;
    QPushButton* stock_file_btn = nullptr;
    QPushButton* run_btn = nullptr;
    QPushButton* clear_btn = nullptr;
    // Under the status line: how far the current stage is; hidden when no run is going.
    QProgressBar* progress_bar = nullptr;
    // Called on the run's thread at each progress point before the window hears of it, with
    // the stage's name; lets tests hold a run inside a stage.
    std::function<void(std::string_view stage, std::uint64_t done, std::uint64_t total)>
        progress_probe;

  private:
    // The construction steps: window, icon, palette, selection, widgets.
    void construct();
    // The cards of create_widgets, each stacked into main_frame below the one before.
    void create_header_card(QWidget& main_frame, QVBoxLayout& main_stack);
    void create_status_card(QWidget& main_frame, QVBoxLayout& main_stack);
    void create_file_cards(QWidget& main_frame, QVBoxLayout& main_stack);
    void create_buttons(QWidget& main_frame, QVBoxLayout& main_stack);
    void create_quick_guide(QWidget& main_frame, QVBoxLayout& main_stack);
    void create_footer(QWidget& main_frame, QVBoxLayout& main_stack);
    // A chosen file becomes the card's selection, as a Browse dialog or a drop gives it.
    void select_main_file(const QString& path);
    void select_stock_file(const QString& path);
    // The folder a card's file dialog starts in: that of the card's file, else the one chosen
    // last in either dialog since the program started, else the user's home folder (Documents
    // on Windows). Folders that are gone are passed over.
    QString dialog_folder(const std::optional<std::string>& card_file) const;
    bool on_window_thread() const;
    // Carries out call on the window's thread without waiting; dropped once a stop is asked.
    template <typename Call>
    void post(Call call);
    // Carries out call on the window's thread and waits for its result; when a stop is asked
    // it gives if_stopped without calling.
    template <typename Result, typename Call>
    Result wait_for(Call call, Result if_stopped);
    // On the window's thread, once the worker has ended.
    void finish_run();

    // The folder of the file chosen last, for dialog_folder; empty until one is chosen.
    QString last_folder_;
    std::unique_ptr<DesktopServices> own_services_;
    DesktopServices& services_;
    std::unique_ptr<QObject> close_guard_;
    const std::thread::id window_thread_ = std::this_thread::get_id();
    CallQueue calls_{1024};
    QTimer* pump_ = nullptr;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    bool running_ = false;
    bool close_when_stopped_ = false;
    // Where the keyboard focus was when the run started, given back when it ends.
    QPointer<QWidget> focus_before_;
    // The worker's last progress sent, in thousandths, so that only visible steps are posted.
    int last_progress_ = -1;
};

}  // namespace yov
