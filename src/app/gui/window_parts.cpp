/*
 * Converts palette keys and UTF-8 views to Qt strings and builds the styles that the window's
 * files share. An unknown palette key gives an empty color, which the styles leave out.
 */
#include "window_parts.h"

#include "file_name_label.h"
#include "palette.h"

namespace yov {

QString color(std::string_view key) {
    const auto value = color_value(key);
    // The size is passed along because a string view need not end in a null character.
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

ButtonStyle run_button_style(const QString& background) {
    // Without an active_background the button keeps its background while hovered or pressed.
    return {.text_color = "white",
            .background = background,
            .disabled_text_color = color("text_secondary"),
            .focus_ring = color("text_primary"),
            .pad_x = 30,
            .pad_y = 15};
}

BoxStyle file_label_style(const QString& text_color, const QString& background) {
    return {.text_color = text_color,
            .background = background,
            .pad_x = FileNameLabel::pad_x,
            .pad_y = 10};
}

}  // namespace yov
