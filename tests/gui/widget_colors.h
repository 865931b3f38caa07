#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace yov::test {

// What the user sees of a widget's colors in its present state (a disabled widget shows its
// disabled colors), as its style sheet sets them.
inline QColor text_color(QWidget& widget) {
    widget.ensurePolished();
    return widget.palette().color(widget.foregroundRole());
}
inline QColor background(QWidget& widget) {
    widget.ensurePolished();
    return widget.palette().color(widget.backgroundRole());
}

}  // namespace yov::test
