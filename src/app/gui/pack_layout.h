#pragma once

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;
class QWidget;

namespace yov {

// Space left outside a widget in its parent, before and after it along one axis.
struct OuterPad {
    int before = 0;
    int after = 0;
};

// Where a widget goes in its parent's stack or row. Without fill_x or anchor_left a stacked
// widget is centred across its parent; a widget placed in a row is centred vertically.
struct PackOptions {
    OuterPad x;
    OuterPad y;
    bool fill_x = false;
    bool anchor_left = false;
    bool expand = false;
};

// Gives frame a stack (or a row) for its children, with pad and inner space around them.
// Vertical spaces start at their nominal size; fit_vertical_spaces shrinks them.
QVBoxLayout* make_stack(QWidget& frame, int space_x, int space_y);
QHBoxLayout* make_row(QWidget& frame, int space_x, int space_y);

// Stacks widget below its previous sibling.
void pack_top(QVBoxLayout& stack, QWidget& widget, const PackOptions& options = {});
// Places widget to the right of its previous sibling.
void pack_left(QHBoxLayout& row, QWidget& widget, const PackOptions& options = {});
// Places widget at the bottom of the space that the stacked widgets leave.
void pack_bottom(QVBoxLayout& stack, QWidget& widget, const PackOptions& options = {});

// Scales every vertical space made above inside window by one share, the largest (at most the
// nominal size) with which window's content, measured in the fonts it got, fits its height.
// Gives the share: 0 when even the bare content does not fit.
double fit_vertical_spaces(QWidget& window);

}  // namespace yov
