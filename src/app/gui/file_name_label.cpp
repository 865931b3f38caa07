#include "file_name_label.h"

#include <QFontMetrics>
#include <QResizeEvent>

namespace yov {

FileNameLabel::FileNameLabel(QWidget* parent) : QLabel(parent) {
    // The name follows the label's width, never the other way round.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void FileNameLabel::show_name(const QString& name, const QString& tooltip) {
    name_ = name;
    setToolTip(tooltip);
    elide();
}

void FileNameLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

// Until the layout has given the label its width there is nothing to measure against.
void FileNameLabel::elide() {
    if (!testAttribute(Qt::WA_Resized)) {
        setText(name_);
        return;
    }
    setText(fontMetrics().elidedText(name_, Qt::ElideMiddle, width() - 2 * pad_x));
}

}  // namespace yov
