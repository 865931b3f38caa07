// The window during a whole run: a timer on the window's thread fires every few milliseconds;
// the longest gap between two handled timer events, per status the window showed, tells how
// long the window could not answer. With --stop-in N --stop-after SECONDS it presses CLEAR ALL
// that long after the N-th status of the run appeared and tells how long the run took to stop.
// Usage: yov-bench-window MAIN [--stock FILE] --out DIR [--stop-in N --stop-after SECONDS]
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "desktop_services.h"
#include "yov_analyzer.h"

namespace {

// Answers every dialog at once (no to the summary) and counts them.
class silent_desktop final : public yov::DesktopServices {
  public:
    // Warnings, errors and questions raise this count; the two calls that return an empty path
    // leave it alone.
    int dialogs = 0;
    QString get_open_file_name(QWidget*, const QString&, const QStringList&,
                               const QString&) override {
        return {};
    }
    void warning(QWidget*, const QString&, const QString& message) override { note(message); }
    void error(QWidget*, const QString&, const QString& message) override { note(message); }
    bool question(QWidget*, const QString&, const QString&) override {
        ++dialogs;
        return false;
    }
    QString open_folder(const QString&, const QString&,
                        std::function<void(const QString&)>) override {
        return {};
    }

  private:
    void note(const QString& message) {
        ++dialogs;
        std::fprintf(stderr, "dialog: %s\n", qPrintable(message));
    }
};

// One record per distinct status text. Times are milliseconds on the clock that starts just before
// RUN is clicked, and order counts from 1 in the sequence the texts first appeared.
struct stage_figures {
    int order = 0;
    qint64 first_ms = 0;
    qint64 last_ms = 0;
    qint64 longest_gap_ms = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    std::string main_file, stock_file, out;
    double stop_after = -1;
    int stop_in = 0;
    // An option counts only when a value follows it. Whatever else is on the line becomes the main
    // file, and the last such argument wins.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--stock" && i + 1 < argc)
            stock_file = argv[++i];
        else if (arg == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (arg == "--stop-in" && i + 1 < argc)
            stop_in = std::atoi(argv[++i]);
        else if (arg == "--stop-after" && i + 1 < argc)
            stop_after = std::atof(argv[++i]);
        else
            main_file = arg;
    }
    if (main_file.empty() || out.empty()) {
        std::fprintf(stderr,
                     "usage: yov-bench-window MAIN [--stock FILE] --out DIR "
                     "[--stop-in N --stop-after SECONDS]\n");
        return 2;
    }

    // Declared before the analyzer, so it is destroyed after it.
    silent_desktop desktop;
    yov::YOVAnalyzer app(desktop);
    app.state.main_file = main_file;
    if (!stock_file.empty())
        app.state.stock_file = stock_file;
    app.state.output_path = out;
    app.check_ready_status();
    app.root->show();

    constexpr int tick_ms = 5;
    QElapsedTimer clock;
    // Keyed by the text, so a status that returns goes on in its old record: shown at 0 to 100 ms
    // and again at 900 to 1000 ms, it is reported as 1.00 second.
    std::map<QString, stage_figures> stages;
    // -1 means that no tick was handled yet, so the first tick has no gap to measure.
    qint64 last_tick = -1;
    qint64 stop_pressed = -1;
    qint64 longest_after_stop = 0;
    QTimer ticker;
    // Qt's default coarse timer may shift its timeouts, and that would show up as gaps.
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(tick_ms);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        const QString status = app.status_label->text();
        // Does nothing when the text is known. The size is read after the insertion, so the third
        // new text gets order 3.
        auto [it, added] = stages.try_emplace(status);
        if (added) {
            it->second.order = int(stages.size());
            it->second.first_ms = now;
        }
        it->second.last_ms = now;
        // The status is read at the end of the gap. With ticks at 100 and 180 ms and a new text at
        // 180, the 80 ms count for the new text.
        if (last_tick >= 0)
            it->second.longest_gap_ms = std::max(it->second.longest_gap_ms, now - last_tick);
        // Runs before the press below, so the first gap counted here starts at the tick that
        // pressed the button and includes the work of the click itself.
        if (stop_pressed >= 0 && last_tick >= 0)
            longest_after_stop = std::max(longest_after_stop, now - last_tick);
        last_tick = now;
        // The first status seen is the one before the run.
        if (stop_in > 0 && stop_pressed < 0 && it->second.order == stop_in + 1 &&
            now - it->second.first_ms >= qint64(stop_after * 1000)) {
            // With --stop-in 2 --stop-after 1.5 this is the first tick at which the third text
            // seen is at least 1500 ms old. Without --stop-after the limit is negative, so the
            // first tick of that status presses.
            std::printf("CLEAR ALL at %.2f s during \"%s\"\n", now / 1000.0, qPrintable(status));
            // Set before the click, so the time spent in the click counts as stopping time, and
            // the button is pressed only once.
            stop_pressed = now;
            app.clear_btn->click();
        }
        // The only way out of the event loop in this code is a tick that finds no run in progress.
        if (!app.run_in_progress()) {
            ticker.stop();
            application.quit();
        }
    });
    // Fires only once exec() is running, which gives the window time to appear before the run
    // starts.
    QTimer::singleShot(200, [&] {
        // The clock starts before the click, so work done inside the click belongs to the whole
        // run; the ticker starts after it.
        clock.start();
        app.run_btn->click();
        ticker.start();
    });
    application.exec();

    const qint64 end = clock.elapsed();
    std::vector<std::pair<int, QString>> order;
    // The map is sorted by text. Sorting on the order number, which is unique, brings back the
    // sequence in which the texts appeared.
    for (const auto& [status, figures] : stages)
        order.emplace_back(figures.order, status);
    std::sort(order.begin(), order.end());
    std::printf("%-48s %10s %16s\n", "status shown", "seconds", "longest gap ms");
    qint64 longest = 0;
    for (const auto& [_, status] : order) {
        const stage_figures& f = stages[status];
        // A status that only one tick saw has equal first and last times and prints 0.00 seconds.
        std::printf("%-48s %10.2f %16lld\n", qPrintable(status), (f.last_ms - f.first_ms) / 1000.0,
                    static_cast<long long>(f.longest_gap_ms));
        longest = std::max(longest, f.longest_gap_ms);
    }
    std::printf("whole run %.2f s, timer every %d ms, longest gap %lld ms, dialogs %d\n",
                end / 1000.0, tick_ms, static_cast<long long>(longest), desktop.dialogs);
    if (stop_pressed >= 0) {
        std::printf("stopped: run ended %lld ms after CLEAR ALL (longest gap meanwhile %lld ms)\n",
                    static_cast<long long>(end - stop_pressed),
                    static_cast<long long>(longest_after_stop));
    }
    return 0;
}
