#pragma once

#include <QString>
#include <string_view>

#include "widget_style.h"

namespace yov {

// What the window's files share.

// The palette colour of a key (yov::colors), as a Qt colour text.
QString color(std::string_view key);
// UTF-8 text as a Qt string.
QString qtext(std::string_view text);
// START ANALYSIS on the given background.
ButtonStyle run_button_style(const QString& background);
// The progress bar's range: thousandths of a stage.
inline constexpr int progress_steps = 1000;

}  // namespace yov
