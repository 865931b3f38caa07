#pragma once

#include <QString>
#include <string_view>

#include "widget_style.h"

namespace yov {

// What the window's files share.

// The palette color of a key (yov::colors), as a Qt color text.
QString color(std::string_view key);
// UTF-8 text as a Qt string.
QString qtext(std::string_view text);
// START ANALYSIS on the given background.
ButtonStyle run_button_style(const QString& background);
// A file card's name label: text_color on background, with the label's pads.
BoxStyle file_label_style(const QString& text_color, const QString& background);
// The progress bar's range: thousandths of a stage.
inline constexpr int progress_steps = 1000;

// The status line while no main workbook is chosen; the file labels without a file.
inline constexpr const char* status_idle = "● Ready to import Excel files";
inline constexpr const char* no_main_file = "No file selected";
inline constexpr const char* no_stock_file = "No file selected (Optional)";

}  // namespace yov
