#include "file_name_label.h"

#include <QFontMetrics>
#include <QResizeEvent>

namespace yov {

file_name_label::file_name_label(QWidget* parent) : QLabel(parent) {
    // The name follows the label's width, never the other way round.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void file_name_label::show_name(const QString& name, const QString& tooltip) {
    name_ = name;
    setToolTip(tooltip);
    elide();
}

void file_name_label::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

// Until the layout has given the label its width there is nothing to measure against.
void file_name_label::elide() {
    if (!testAttribute(Qt::WA_Resized)) {
        setText(name_);
        return;
    }
    setText(fontMetrics().elidedText(name_, Qt::ElideMiddle, width() - 2 * pad_x));
}

}  // namespace yov
