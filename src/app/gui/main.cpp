/*
 * Prepares the process, then runs the analyzer's window.
 */
#include <QApplication>

#include "app/platform.h"
#include "yov_analyzer.h"

int main(int argc, char** argv) {
    yov::return_large_blocks_when_freed();
    yov::hide_console_window();
    QApplication app(argc, argv);
    // Declared after app, so destroyed before it.
    yov::YOVAnalyzer analyzer;
    analyzer.run();
    return 0;
}
