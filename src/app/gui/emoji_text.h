#pragma once

#include <QString>

namespace yov {

// The text as label markup in which every emoji that text fonts also carry (⚪, ℹ️, the keycap
// digits 1️⃣ 2️⃣ 3️⃣) is set in a colour emoji font, so that it shows as an emoji and not as a
// plain glyph or a digit beside a square. Blanks and line breaks stay as they are.
QString emoji_markup(const QString& text);

}  // namespace yov
