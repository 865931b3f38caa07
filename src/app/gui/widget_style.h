#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace yov {

enum class FontStyle { normal, bold, italic, bold_italic };

// "Segoe UI" at the given size in points, falling back to the common sans-serif families and to
// the color emoji fonts of emoji_families for the emoji in the window's texts.
QFont ui_font(int points, FontStyle style = FontStyle::normal);

// The color emoji fonts that the window's texts take their emoji from, in order: "Segoe UI
// Emoji" on Windows, which also has Noto Color Emoji elsewhere.
const QStringList& emoji_families();

// Colors and pads of a label or frame. Colors are "#rrggbb" or a color name; an empty
// color leaves the toolkit's default.
struct BoxStyle {
    QString text_color;
    QString background;
    int pad_x = 0;
    int pad_y = 0;
};

// A flat button: its colors, the background while hovered or pressed, the text color while
// disabled (toolkit defaults when absent) and the color of the ring that shows the keyboard
// focus. The ring lies inside the pads, so that it changes neither the size nor the layout.
struct ButtonStyle {
    QString text_color;
    QString background;
    std::optional<QString> active_background;
    std::optional<QString> disabled_text_color;
    QString focus_ring;
    int pad_x = 0;
    int pad_y = 0;
};

// The width of the focus ring in pixels; the pads must be at least as wide.
inline constexpr int focus_ring_width = 2;

// Applies a style to one widget only: the rules name the widget by its object name, which must
// be set, so that its children keep their own styles.
void apply_style(QWidget& widget, const BoxStyle& style);
void apply_style(QWidget& widget, const ButtonStyle& style);

}  // namespace yov
