#pragma once

#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QRawFont>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <map>

#include "widget_style.h"

namespace yov::test {

// True when one of the color emoji fonts that the window asks for is installed. On Windows that
// is Segoe UI Emoji alone: the Noto Color Emoji that the offscreen platform could draw under
// Wine is of no use to the window on the desktop.
inline bool emoji_font_installed() {
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : emoji_families()) {
        if (installed.contains(family))
            return true;
    }
    return false;
}

// The text with every emoji (a character from U+2000 up, with its variation selector and keycap
// mark) replaced by an M, a wide letter of the text font.
inline QString without_emoji(const QString& text) {
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == 0xFE0F || c == 0x20E3 || QChar::isLowSurrogate(c))
            continue;
        plain += c >= 0x2000 ? QChar(u'M') : text[i];
    }
    return plain;
}

// The pixels of image unlike its most common color, the background of the widget drawn.
inline int ink(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    }
    int background = 0;
    for (const auto& [color, count] : counts)
        background = std::max(background, count);
    return image.width() * image.height() - background;
}

// The font families whose glyphs draw document, fallbacks included: each block laid out on one
// line in its own formats.
inline QStringList drawing_families(const QTextDocument& document) {
    QStringList families;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextLayout layout(block.text(), document.defaultFont());
        layout.setFormats(block.textFormats());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        for (const QGlyphRun& run : layout.glyphRuns()) {
            const QString family = run.rawFont().familyName();
            if (!families.contains(family))
                families << family;
        }
    }
    return families;
}

// True when a size is of the same order as the size of the same text without emoji: an emoji
// glyph may be wider and a little taller than a letter, never a multiple of the text's height.
inline bool size_like(QSize size, QSize plain) {
    return size.width() >= plain.width() / 2 && size.width() <= plain.width() * 2 &&
           size.height() * 2 >= plain.height() && size.height() * 2 <= plain.height() * 3;
}

// A family that the font database scales smoothly, as every family that draws the window's
// texts must be: on Windows that leaves out the fonts of bitmaps alone, which it cannot measure.
inline bool scalable_family(const QString& family) {
    return QFontDatabase::isSmoothlyScalable(family);
}

}  // namespace yov::test
