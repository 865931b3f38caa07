#pragma once

#include <QString>

namespace yov {

// The text as label markup in which every emoji that text fonts also carry (⚪, ℹ️, ⚠️) is
// set in a color emoji font, so that it shows as an emoji and not as a plain glyph, and a keycap
// digit (1️⃣ 2️⃣ 3️⃣), which the toolkit cannot draw, as the digit on a small key.
// Blanks and line breaks stay as they are; a line wraps at blanks only where the label wraps its
// text. The other emoji take the color emoji font from the label's font (ui_font).
QString emoji_markup(const QString& text);

}  // namespace yov
