// The window's side of a run: starting the worker, carrying out its calls on the window's
// thread and taking the run back when it has ended.
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <iostream>

#include "app/run_driver.h"
#include "desktop_services.h"
#include "widget_style.h"
#include "window_parts.h"
#include "workbook/error.h"
#include "yov_analyzer.h"

namespace yov {

void YOVAnalyzer::run_analysis() {
    if (running_)
        return;
    running_ = true;
    // Disabling the focused START ANALYSIS would hand the focus to CLEAR ALL, where the Return
    // that closes a dialog's aftermath would clear the selection: the window holds it instead,
    // until the run gives it back.
    focus_before_ = root->focusWidget();
    if (focus_before_ && root->isAncestorOf(focus_before_))
        root->setFocus();
    stop_ = false;
    close_when_stopped_ = false;
    last_progress_ = -1;
    root->setCursor(Qt::BusyCursor);
    pump_->start();
    worker_ = std::thread([this, selection = state] {
        yov::run_analysis(selection, *this, std::cout, std::cerr);
        calls_.push([this] { finish_run(); });
    });
}

void YOVAnalyzer::finish_run() {
    worker_.join();
    pump_->stop();
    running_ = false;
    root->unsetCursor();
    progress_bar->hide();
    if (stop_) {
        // The run's last calls were dropped: the window keeps what CLEAR ALL gave it, with the
        // Browse buttons handed back.
        main_file_btn->setEnabled(true);
        stock_file_btn->setEnabled(true);
    }
    if (focus_before_ && focus_before_->isEnabled() && focus_before_->isVisible())
        focus_before_->setFocus();
    if (close_when_stopped_)
        root->close();
}

bool YOVAnalyzer::on_window_thread() const {
    return std::this_thread::get_id() == window_thread_;
}

// Runs a call at once on the window's thread, else queues it without waiting. The call must own
// its data, since the caller may be gone when it runs.
template <typename Call>
void YOVAnalyzer::post(Call call) {
    if (on_window_thread()) {
        call();
        return;
    }
    calls_.push([this, call = std::move(call)] {
        // Tested when the call runs, not when it is queued, so a stop also drops calls already
        // waiting.
        if (!stop_)
            call();
    });
}

// Runs a call on the window's thread and gives its result to the caller, which waits for it. A
// call skipped because of a stop gives if_stopped.
template <typename Result, typename Call>
Result YOVAnalyzer::wait_for(Call call, Result if_stopped) {
    if (on_window_thread())
        return stop_ ? if_stopped : call();
    Result result = if_stopped;
    // Capturing locals by reference is possible here because the worker waits until the call is
    // done.
    calls_.push_and_wait([&] {
        if (!stop_)
            result = call();
    });
    return result;
}

void YOVAnalyzer::set_status(std::string_view text, std::string_view color_key) {
    // The views are copied into strings that the queued call owns.
    post([this, text = qtext(text), key = std::string(color_key)] {
        status_label->setText(text);
        apply_style(*status_label,
                    BoxStyle{.text_color = color(key), .background = color("bg_card")});
    });
}

void YOVAnalyzer::set_button_enabled(RunButton button, bool enabled) {
    post([this, button, enabled] {
        switch (button) {
            case RunButton::main_file_btn:
                main_file_btn->setEnabled(enabled);
                break;
            case RunButton::stock_file_btn:
                stock_file_btn->setEnabled(enabled);
                break;
            case RunButton::run_btn:
                run_btn->setEnabled(enabled);
                break;
        }
    });
}

void YOVAnalyzer::set_run_button_background(std::string_view color_key) {
    post([this, key = std::string(color_key)] {
        apply_style(*run_btn, run_button_style(color(key)));
    });
}

void YOVAnalyzer::set_progress(std::string_view stage, std::uint64_t done, std::uint64_t total) {
    // The probe gets every report, on the calling thread, including those that do not move the
    // bar.
    if (progress_probe)
        progress_probe(stage, done, total);
    // 1 of 3 gives 333, 5 of 3 is capped to 1000, and an empty stage gives 0.
    const int step =
        total == 0 ? 0 : static_cast<int>(std::min(done, total) * progress_steps / total);
    // Keeps the queue short: with a total of 1,000,000 only every thousandth unit posts a call.
    if (step == last_progress_)
        return;
    last_progress_ = step;
    post([this, step] {
        progress_bar->setValue(step);
        progress_bar->show();
    });
}

bool YOVAnalyzer::stop_requested() const {
    return stop_;
}

// The worker has no events of its own; the window's thread handles its events all along.
void YOVAnalyzer::process_pending_events() {
    if (on_window_thread())
        QCoreApplication::processEvents();
}

void YOVAnalyzer::show_warning(std::string_view title, std::string_view message) {
    // The result carries nothing; wait_for just needs a value to return.
    wait_for(
        [&] {
            services_.warning(root.get(), qtext(title), qtext(message));
            return true;
        },
        false);
}

void YOVAnalyzer::show_error(std::string_view title, std::string_view message) {
    wait_for(
        [&] {
            services_.error(root.get(), qtext(title), qtext(message));
            return true;
        },
        false);
}

// A stopped run gets the answer no without a question being shown.
bool YOVAnalyzer::ask_yes_no(std::string_view title, std::string_view message) {
    return wait_for([&] { return services_.question(root.get(), qtext(title), qtext(message)); },
                    false);
}

// The file manager's own failure may come after the run has ended, even after the window.
void YOVAnalyzer::open_folder(const std::string& folder, const std::string& report) {
    const QString reason = wait_for(
        [&] {
            return services_.open_folder(
                QString::fromStdString(folder), QString::fromStdString(report),
                [this, window = QPointer<QWidget>(root.get())](const QString& why) {
                    if (window)
                        services_.warning(window, qtext(open_folder_warning), why);
                });
        },
        QString());
    if (!reason.isEmpty())
        throw Error(reason.toStdString());
}

}  // namespace yov
