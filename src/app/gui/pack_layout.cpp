/*
 * Builds stacks and rows from Qt box layouts and later shrinks their vertical spaces to fit a
 * window. Each scalable space keeps its nominal size, in a spacer item or in a property of its
 * layout, so every scaling starts from that size and repeated fits do not add up. Horizontal
 * spaces keep their size. Widgets are packed first and fitted afterwards, because the fit looks
 * only at layouts already inside the window.
 */
#include "pack_layout.h"

#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>
#include <cmath>
#include <vector>

namespace yov {

namespace {

// The nominal size of the vertical content margins of a layout, kept on the layout itself.
constexpr const char* nominal_margin_property = "nominal_vertical_margin";

// A vertical space that remembers its nominal size.
class VerticalSpace final : public QSpacerItem {
  public:
    explicit VerticalSpace(int nominal)
        : QSpacerItem(0, nominal, QSizePolicy::Minimum, QSizePolicy::Fixed), nominal_(nominal) {}
    void scale(double share) {
        // Rounds down: a nominal 15 at share 0.5 becomes 7.
        changeSize(0, static_cast<int>(std::floor(nominal_ * share)), QSizePolicy::Minimum,
                   QSizePolicy::Fixed);
    }

  private:
    int nominal_;
};

template <typename Layout>
Layout* make_box(QWidget& frame, int space_x, int space_y) {
    auto* layout = new Layout(&frame);
    layout->setContentsMargins(space_x, space_y, space_x, space_y);
    layout->setProperty(nominal_margin_property, space_y);
    // Qt's default spacing would add gaps that the fit cannot scale.
    layout->setSpacing(0);
    return layout;
}

void add_vertical_space(QBoxLayout& layout, int nominal) {
    if (nominal > 0)
        layout.addItem(new VerticalSpace(nominal));
}

// A widget with its outer x space, aligned across the stack as the options say.
QHBoxLayout* across(QWidget& widget, const PackOptions& options) {
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    line->addSpacing(options.x.before);
    if (options.fill_x) {
        line->addWidget(&widget, 1);
    } else {
        // Stretches on both sides centre the widget; without the left one it stays at the left
        // edge.
        if (!options.anchor_left)
            line->addStretch(1);
        line->addWidget(&widget, 0, Qt::AlignVCenter);
        line->addStretch(1);
    }
    line->addSpacing(options.x.after);
    return line;
}

// Sets all marked margins and vertical spaces to share times their nominal size. Layouts without
// the property, such as the lines made by across, keep their margins.
void scale_spaces(const QList<QLayout*>& layouts, double share) {
    for (QLayout* layout : layouts) {
        const QVariant nominal = layout->property(nominal_margin_property);
        if (nominal.isValid()) {
            const int y = static_cast<int>(std::floor(nominal.toInt() * share));
            const QMargins m = layout->contentsMargins();
            layout->setContentsMargins(m.left(), y, m.right(), y);
        }
        for (int i = 0; i < layout->count(); ++i) {
            // spacerItem() is null for widgets and nested layouts, and the cast gives null for
            // ordinary spacers and stretches, so these are passed over.
            if (auto* space = dynamic_cast<VerticalSpace*>(layout->itemAt(i)->spacerItem()))
                space->scale(share);
        }
        // A changed spacer has no effect on a cached size hint until its layout is invalidated.
        layout->invalidate();
        // The parent layouts keep the sizes of their widgets until told.
        if (QWidget* owner = layout->parentWidget())
            owner->updateGeometry();
    }
}

}  // namespace

QVBoxLayout* make_stack(QWidget& frame, int space_x, int space_y) {
    return make_box<QVBoxLayout>(frame, space_x, space_y);
}

QHBoxLayout* make_row(QWidget& frame, int space_x, int space_y) {
    return make_box<QHBoxLayout>(frame, space_x, space_y);
}

void pack_top(QVBoxLayout& stack, QWidget& widget, const PackOptions& options) {
    add_vertical_space(stack, options.y.before);
    stack.addLayout(across(widget, options), options.expand ? 1 : 0);
    add_vertical_space(stack, options.y.after);
}

// Uses the x pads and expand; the y pads, fill_x and anchor_left have no effect in a row.
void pack_left(QHBoxLayout& row, QWidget& widget, const PackOptions& options) {
    row.addSpacing(options.x.before);
    row.addWidget(&widget, options.expand ? 1 : 0, Qt::AlignVCenter);
    row.addSpacing(options.x.after);
}

void pack_bottom(QVBoxLayout& stack, QWidget& widget, const PackOptions& options) {
    // The stretch takes up the spare height above the widget. An expanding sibling has the same
    // factor and shares that height with it.
    stack.addStretch(1);
    pack_top(stack, widget, options);
}

double fit_vertical_spaces(QWidget& window) {
    QLayout* top = window.layout();
    if (top == nullptr)
        return 1.0;
    const QList<QLayout*> layouts = window.findChildren<QLayout*>();
    // Measuring applies the share for real, so the layouts are left at whichever share was tried
    // last.
    const auto needed = [&](double share) {
        scale_spaces(layouts, share);
        return top->sizeHint().height();
    };
    // The height grows with the share; rounding makes it grow in steps, hence the search.
    const int height = window.height();
    double share = 1.0;
    if (needed(1.0) > height) {
        double low = 0.0;
        double high = 1.0;
        // Halves the interval 16 times, to 1/65536 of the nominal size. low moves only to shares
        // that fit, so it stays 0 when none of those tried does.
        for (int step = 0; step < 16; ++step) {
            const double middle = (low + high) / 2;
            (needed(middle) <= height ? low : high) = middle;
        }
        share = low;
        // The last share tried may have been one that did not fit, so the chosen one is applied
        // again.
        scale_spaces(layouts, share);
    }
    top->activate();
    return share;
}

}  // namespace yov
