#include "emoji_text.h"

#include <QStringList>

#include "widget_style.h"

namespace yov {

namespace {

constexpr char16_t variation_selector = 0xFE0F;
constexpr char16_t keycap = 0x20E3;

// The length of the emoji sequence that begins at i, or 0. Only the characters that text
// fonts draw too are taken; the others find the emoji font by themselves.
qsizetype text_font_emoji_at(const QString& text, qsizetype i) {
    const auto at = [&](qsizetype k) { return k < text.size() ? text[k].unicode() : u'\0'; };
    const char16_t c = at(i);
    if ((c >= u'0' && c <= u'9') || c == u'#' || c == u'*') {
        if (at(i + 1) == variation_selector && at(i + 2) == keycap)
            return 3;
        return at(i + 1) == keycap ? 2 : 0;
    }
    if (c == 0x26AA || c == 0x26AB)
        return at(i + 1) == variation_selector ? 2 : 1;
    // The selector asks for the emoji form of a character that is a text symbol by default
    // (ℹ️, ⚠️).
    if (!QChar::isSurrogate(c) && at(i + 1) == variation_selector)
        return 2;
    return 0;
}

// The color emoji fonts as a CSS font-family list.
QString emoji_font_list() {
    QStringList quoted;
    for (const QString& family : emoji_families())
        quoted << "'" + family + "'";
    return quoted.join(", ");
}

}  // namespace

QString emoji_markup(const QString& text) {
    QString markup = "<div style=\"white-space: pre-wrap\">";
    qsizetype plain_from = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text_font_emoji_at(text, i);
        if (length == 0) {
            ++i;
            continue;
        }
        markup += text.mid(plain_from, i - plain_from).toHtmlEscaped();
        const QChar first = text[i];
        if (text[i + length - 1].unicode() == keycap) {
            // The toolkit does not join a keycap sequence into its emoji (it draws the digit
            // beside an empty square): the digit goes on a small key of its own instead.
            markup +=
                "<span style=\"background-color: #5b7c99; color: #ffffff; "
                "font-weight: bold\">&#8239;" +
                QString(first).toHtmlEscaped() + "&#8239;</span>";
        } else {
            markup += "<span style=\"font-family: " + emoji_font_list() + "\">" +
                      text.mid(i, length) + "</span>";
        }
        i += length;
        plain_from = i;
    }
    markup += text.mid(plain_from).toHtmlEscaped();
    markup.replace('\n', "<br>");
    return markup + "</div>";
}

}  // namespace yov
