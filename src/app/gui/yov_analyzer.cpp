/*
 * Builds the application's window and keeps the file selection, the card labels, START ANALYSIS
 * and the status line in step. A path from a Browse dialog goes to the select method of its card,
 * which stores it, remembers its folder, relabels the card and leaves the button to
 * check_ready_status. The window and the worker of a run meet in a few flags: clearing, closing or
 * destroying the window during a run raises stop_, and a refused close is remembered in
 * close_when_stopped_. Both constructors end in construct, where the widgets must exist before the
 * fitting steps look for them.
 */
#include "yov_analyzer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>

#include "app/platform.h"
#include "desktop_services.h"
#include "file_name_label.h"
#include "icon_lookup.h"
#include "pack_layout.h"
#include "widget_style.h"
#include "window_fit.h"
#include "window_parts.h"

namespace yov {

namespace {

constexpr const char* window_title = "YOV Trading Parts Analyzer v1.5 - Kelpo-Systems";
constexpr const char* status_ready = "✅ Ready to start analysis";

#ifdef _WIN32
const QStringList excel_filters{"Excel files (*.xlsx *.xls *.xlsm)", "All files (*.*)",
                                "CSV files (*.csv *.txt)"};
#else
// "*.*" would hide the files without an extension here.
const QStringList excel_filters{"Excel files (*.xlsx *.xls *.xlsm)", "All files (*)",
                                "CSV files (*.csv *.txt)"};
#endif

// How often the window takes the run's calls: well below what the eye notices.
constexpr int pump_interval_ms = 10;

// Goes through UTF-16 because on Windows a path built from narrow text is read in the ANSI code
// page, which cannot hold every file name.
std::filesystem::path to_path(const QString& text) {
    return std::filesystem::path(text.toStdU16String());
}

// Closing the window during a run waits for the run to stop first.
class CloseGuard final : public QObject {
  public:
    explicit CloseGuard(std::function<bool()> hold) : hold_(std::move(hold)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // hold_ itself asks the run to stop, so it may be called for close events only; the order
        // of the two tests ensures that.
        if (event->type() == QEvent::Close && hold_()) {
            // Returning true only keeps the event from the widget. A close event starts out
            // accepted, so without ignore() Qt would still close the window.
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<bool()> hold_;
};

}  // namespace

// services_ refers to the object own_services_ holds, so own_services_ must stay declared before
// it in the class.
YOVAnalyzer::YOVAnalyzer()
    : own_services_(std::make_unique<QtDesktopServices>()), services_(*own_services_) {
    construct();
}

YOVAnalyzer::YOVAnalyzer(DesktopServices& services) : services_(services) {
    construct();
}

// The worker may wait for a dialog on this thread: keep serving it until it has ended.
YOVAnalyzer::~YOVAnalyzer() {
    stop_ = true;
    // running_ is a plain bool and so has to change on this thread, from an event handled in this
    // loop; blocking here without serving events would never end.
    while (running_)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void YOVAnalyzer::construct() {
    root = std::make_unique<QWidget>();
    root->setObjectName("root");
    root->setWindowTitle(window_title);
    root->setFixedSize(800, 650);
    try {
        const auto icon = find_window_icon(to_path(QCoreApplication::applicationDirPath()),
                                           std::filesystem::path(YOV_GUI_BUILD_DIR),
                                           std::filesystem::path(YOV_GUI_SOURCE_DIR));
        if (icon) {
            QApplication::setWindowIcon(QIcon(QString::fromStdU16String(icon->u16string())));
            // Must come before the window is first shown, which happens only in run().
            set_app_user_model_id();
        }
    } catch (...) {
        // A window without its icon is still the whole program.
    }
    apply_style(*root, BoxStyle{.background = color("bg_main")});
    state = AppState{.main_file = std::nullopt,
                     .stock_file = std::nullopt,
                     .output_path = default_export_folder()};
    create_widgets();
    fit_vertical_spaces(*root);
    // The window owns its fitting to the screen, as a child object.
    new WindowFit(*root, *root->findChild<QWidget*>("main_frame", Qt::FindDirectChildrenOnly));
    // With no run going the close passes. During one it is refused and noted, so that the window
    // can close once the worker has ended.
    close_guard_ = std::make_unique<CloseGuard>([this] {
        if (!running_)
            return false;
        stop_ = true;
        close_when_stopped_ = true;
        return true;
    });
    // Installing a filter does not hand over ownership: close_guard_ keeps the object alive.
    root->installEventFilter(close_guard_.get());
    pump_ = new QTimer(root.get());
    // Only the interval is set here; nothing is drained until the timer is started.
    pump_->setInterval(pump_interval_ms);
    QObject::connect(pump_, &QTimer::timeout, [this] { calls_.drain(); });
}

void YOVAnalyzer::import_main_file() {
    const QString path =
        services_.get_open_file_name(root.get(), "Select Main Inventory Excel File", excel_filters,
                                     dialog_folder(state.main_file));
    // A cancelled dialog gives an empty path and leaves the earlier selection as it was.
    if (!path.isEmpty())
        select_main_file(path);
}

void YOVAnalyzer::import_stock_file() {
    const QString path =
        services_.get_open_file_name(root.get(), "Select Stock Pile Excel File (Optional)",
                                     excel_filters, dialog_folder(state.stock_file));
    if (!path.isEmpty())
        select_stock_file(path);
}

void YOVAnalyzer::select_main_file(const QString& path) {
    // Stored as UTF-8, the form the run turns back into a path. It has to be set before
    // check_ready_status reads it below.
    state.main_file = path.toStdString();
    last_folder_ = QFileInfo(path).absolutePath();
    // The member is declared as a plain QLabel, so this unchecked cast holds only while
    // create_widgets makes the label a FileNameLabel.
    static_cast<FileNameLabel*>(main_file_label)->show_name(QFileInfo(path).fileName(), path);
    apply_style(*main_file_label, file_label_style(color("text_primary"), color("accent")));
    check_ready_status();
}

void YOVAnalyzer::select_stock_file(const QString& path) {
    state.stock_file = path.toStdString();
    last_folder_ = QFileInfo(path).absolutePath();
    static_cast<FileNameLabel*>(stock_file_label)->show_name(QFileInfo(path).fileName(), path);
    apply_style(*stock_file_label, file_label_style(color("bg_main"), color("success")));
    // A stock file alone does not enable START ANALYSIS, as only the main file counts there.
    check_ready_status();
}

QString YOVAnalyzer::dialog_folder(const std::optional<std::string>& card_file) const {
    const QString card_folder = card_file && !card_file->empty()
                                    ? QFileInfo(QString::fromStdString(*card_file)).absolutePath()
                                    : QString();
#ifdef _WIN32
    const auto home = QStandardPaths::DocumentsLocation;
#else
    const auto home = QStandardPaths::HomeLocation;
#endif
    // The first folder that still exists wins: with a card file in /data/a and last_folder_
    // /data/b, a deleted /data/a gives /data/b.
    for (const QString& folder :
         QStringList{card_folder, last_folder_, QStandardPaths::writableLocation(home)}) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    return {};
}

void YOVAnalyzer::clear_all() {
    if (running_)
        stop_ = true;
    // output_path and last_folder_ are kept, so the next dialog can still start in the folder used
    // last.
    state.main_file.reset();
    state.stock_file.reset();
    static_cast<FileNameLabel*>(main_file_label)->show_name(no_main_file, {});
    apply_style(*main_file_label, file_label_style(color("text_secondary"), color("bg_secondary")));
    static_cast<FileNameLabel*>(stock_file_label)->show_name(no_stock_file, {});
    apply_style(*stock_file_label,
                file_label_style(color("text_secondary"), color("bg_secondary")));
    set_button_enabled(RunButton::run_btn, false);
    set_run_button_background("bg_secondary");
    set_status(status_idle, "success");
}

void YOVAnalyzer::check_ready_status() {
    // Empty text counts as no file, as it does in the run. Whether the file still exists is
    // checked only when the run starts.
    const bool ready = state.main_file && !state.main_file->empty();
    set_button_enabled(RunButton::run_btn, ready);
    set_run_button_background(ready ? "success" : "bg_secondary");
    set_status(ready ? status_ready : status_idle, "success");
}

void YOVAnalyzer::run() {
    root->show();
    // Returns once the last window has closed; a close refused by the guard keeps the loop going.
    QApplication::exec();
}

}  // namespace yov
