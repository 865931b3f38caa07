#include "widget_style.h"

#include <QFontInfo>
#include <QStringList>
#include <QWidget>

namespace yov {

const QStringList& emoji_families() {
#ifdef _WIN32
    static const QStringList families{"Segoe UI Emoji"};
#else
    static const QStringList families{"Segoe UI Emoji", "Noto Color Emoji"};
#endif
    return families;
}

QFont ui_font(int points, FontStyle style) {
    // The desktop's own font comes before the emoji fonts, so that a machine with none of the
    // named text fonts does not set its text in an emoji font.
    static const QString desktop_family = QFontInfo(QFont()).family();
    QFont font;
    font.setFamilies(QStringList{"Segoe UI", "Noto Sans", "DejaVu Sans", desktop_family} +
                     emoji_families());
#ifdef _WIN32
    // A color emoji font of bitmaps alone (Wine offers the host's Noto Color Emoji as one) has
    // no outline metrics for Windows to measure text by: taken as a fallback it left labels
    // blank and out of size. Segoe UI Emoji is an outline font, whose colors DirectWrite draws.
    font.setStyleStrategy(QFont::ForceOutline);
#endif
    font.setPointSize(points);
    font.setBold(style == FontStyle::bold || style == FontStyle::bold_italic);
    font.setItalic(style == FontStyle::italic || style == FontStyle::bold_italic);
    return font;
}

namespace {

QString colors(const QString& text_color, const QString& background) {
    QStringList parts;
    if (!text_color.isEmpty())
        parts << QString("color: %1;").arg(text_color);
    if (!background.isEmpty())
        parts << QString("background-color: %1;").arg(background);
    return parts.join(' ');
}

QString declarations(const QString& text_color, const QString& background, int pad_x, int pad_y) {
    return colors(text_color, background) + " border: none; " +
           QString("padding: %1px %2px;").arg(pad_y).arg(pad_x);
}

}  // namespace

void apply_style(QWidget& widget, const BoxStyle& style) {
    // Plain widgets paint a style-sheet background only when asked to.
    widget.setAttribute(Qt::WA_StyledBackground, true);
    widget.setStyleSheet(
        QString("#%1 { %2 }")
            .arg(widget.objectName(),
                 declarations(style.text_color, style.background, style.pad_x, style.pad_y)));
}

void apply_style(QWidget& widget, const ButtonStyle& style) {
    const QString name = "#" + widget.objectName();
    // The ring is a border that is always there, transparent (the background shows through)
    // until the button has the focus.
    QString sheet = QString(
                        "%1 { %2 border: %3px solid transparent; padding: %4px %5px; }"
                        " %1:focus { border-color: %6; }")
                        .arg(name, colors(style.text_color, style.background))
                        .arg(focus_ring_width)
                        .arg(style.pad_y - focus_ring_width)
                        .arg(style.pad_x - focus_ring_width)
                        .arg(style.focus_ring);
    if (style.active_background) {
        sheet += QString(" %1:hover, %1:pressed { background-color: %2; }")
                     .arg(name, *style.active_background);
    }
    if (style.disabled_text_color) {
        sheet += QString(" %1:disabled { color: %2; }").arg(name, *style.disabled_text_color);
    }
    widget.setStyleSheet(sheet);
}

}  // namespace yov
