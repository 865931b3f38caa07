#include "pack_layout.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace yov {

namespace {

int vertical(int nominal) {
    return static_cast<int>(nominal * vertical_space_scale + 0.5);
}

template <typename Layout>
Layout* make_box(QWidget& frame, int space_x, int space_y) {
    auto* layout = new Layout(&frame);
    layout->setContentsMargins(space_x, vertical(space_y), space_x, vertical(space_y));
    layout->setSpacing(0);
    return layout;
}

// A widget with its outer x space, aligned across the stack as the options say.
QHBoxLayout* across(QWidget& widget, const pack_options& options) {
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    line->addSpacing(options.x.before);
    if (options.fill_x) {
        line->addWidget(&widget, 1);
    } else {
        if (!options.anchor_left)
            line->addStretch(1);
        line->addWidget(&widget, 0, Qt::AlignVCenter);
        line->addStretch(1);
    }
    line->addSpacing(options.x.after);
    return line;
}

}  // namespace

QVBoxLayout* make_stack(QWidget& frame, int space_x, int space_y) {
    return make_box<QVBoxLayout>(frame, space_x, space_y);
}

QHBoxLayout* make_row(QWidget& frame, int space_x, int space_y) {
    return make_box<QHBoxLayout>(frame, space_x, space_y);
}

void pack_top(QVBoxLayout& stack, QWidget& widget, const pack_options& options) {
    stack.addSpacing(vertical(options.y.before));
    stack.addLayout(across(widget, options), options.expand ? 1 : 0);
    stack.addSpacing(vertical(options.y.after));
}

void pack_left(QHBoxLayout& row, QWidget& widget, const pack_options& options) {
    row.addSpacing(options.x.before);
    row.addWidget(&widget, options.expand ? 1 : 0, Qt::AlignVCenter);
    row.addSpacing(options.x.after);
}

void pack_bottom(QVBoxLayout& stack, QWidget& widget, const pack_options& options) {
    stack.addStretch(1);
    pack_top(stack, widget, options);
}

}  // namespace yov
