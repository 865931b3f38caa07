// The window program as main builds it, closed by itself the way a user closes it: once shown,
// at rest; or while its run is inside the matching stage; or right after it started a folder
// opener. It prints the moment of the close ("closed <steady clock ns>") so that the test can
// tell how long the program took to end after it.
// Usage: gui_window_exit_probe rest | run MAIN_WORKBOOK | opener FOLDER
#include <QApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "desktop_services.h"
#include "yov_analyzer.h"

namespace {

void close_now(QWidget& window) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("closed %lld\n", static_cast<long long>(std::chrono::nanoseconds(now).count()));
    std::fflush(stdout);
    window.close();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
    yov::YOVAnalyzer analyzer;
    QWidget& window = *analyzer.root;
    // Read by the run's thread until the program ends, so it lives as long as the window.
    std::atomic<bool> closing{false};
    if (mode == "run" && argc > 2) {
        analyzer.state.main_file = argv[2];
        analyzer.state.output_path = std::string(argv[2]) + ".export";
        analyzer.progress_probe = [&](std::string_view stage, std::uint64_t, std::uint64_t) {
            if (stage != "Matching sets" || closing.exchange(true))
                return;
            QTimer::singleShot(0, &window, [&] { close_now(window); });
            while (!analyzer.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        QTimer::singleShot(0, &window, [&] { analyzer.run_analysis(); });
    } else if (mode == "opener" && argc > 2) {
        QTimer::singleShot(0, &window, [&] {
            yov::QtDesktopServices services;
            services.open_folder(argv[2], QString(), nullptr);
            close_now(window);
        });
    } else {
        QTimer::singleShot(100, &window, [&] { close_now(window); });
    }
    analyzer.run();
    return 0;
}
