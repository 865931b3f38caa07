#pragma once

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;
class QWidget;

namespace yov {

// The share of their nominal size that vertical spaces (outer y, inner y, pad y of frames) take
// on screen: at full size the window's content needs some 900 pixels of its fixed 650, and
// fonts with a taller line (Segoe UI) need a few more.
inline constexpr double vertical_space_scale = 0.35;

// Space left outside a widget in its parent, before and after it along one axis.
struct outer_pad {
    int before = 0;
    int after = 0;
};

// Where a widget goes in its parent's stack or row. Without fill_x or anchor_left a stacked
// widget is centred across its parent; a widget placed in a row is centred vertically.
struct pack_options {
    outer_pad x;
    outer_pad y;
    bool fill_x = false;
    bool anchor_left = false;
    bool expand = false;
};

// Gives frame a stack (or a row) for its children, with pad and inner space around them.
QVBoxLayout* make_stack(QWidget& frame, int space_x, int space_y);
QHBoxLayout* make_row(QWidget& frame, int space_x, int space_y);

// Stacks widget below its previous sibling.
void pack_top(QVBoxLayout& stack, QWidget& widget, const pack_options& options = {});
// Places widget to the right of its previous sibling.
void pack_left(QHBoxLayout& row, QWidget& widget, const pack_options& options = {});
// Places widget at the bottom of the space that the stacked widgets leave.
void pack_bottom(QVBoxLayout& stack, QWidget& widget, const pack_options& options = {});

}  // namespace yov
