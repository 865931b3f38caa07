#include "window_fit.h"

#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace yov {

namespace {

// Where a window that begins at `at` and is `extent` long lies within [begin, begin + length):
// moved as little as possible, and to begin where it is longer.
int within(int at, int begin, int length, int extent) {
    return std::max(begin, std::min(at, begin + length - extent));
}

}  // namespace

QSize fitted_window_size(QSize form_size, QSize room, int scroll_bar) {
    if (form_size.width() <= room.width() && form_size.height() <= room.height())
        return form_size;
    // Each scroll bar takes room from the other direction.
    bool down = form_size.height() > room.height();
    const bool across =
        form_size.width() > room.width() || (down && form_size.width() + scroll_bar > room.width());
    down = down || (across && form_size.height() + scroll_bar > room.height());
    const QSize wanted(form_size.width() + (down ? scroll_bar : 0),
                       form_size.height() + (across ? scroll_bar : 0));
    return wanted.boundedTo(room).expandedTo(QSize(1, 1));
}

WindowFit::WindowFit(QWidget& window, QWidget& form)
    : QObject(&window), window_(window), form_(form), form_size_(window.size()) {
    window.installEventFilter(this);
}

bool WindowFit::eventFilter(QObject* watched, QEvent* event) {
    // The window exists on its screen, frame and all, once it is about to show.
    if (watched == &window_ && event->type() == QEvent::Show) {
        if (!screen_changed_ && window_.windowHandle() != nullptr) {
            screen_changed_ = connect(window_.windowHandle(), &QWindow::screenChanged, this,
                                      &WindowFit::fit_later);
        }
        fit();
    }
    return false;
}

void WindowFit::fit() {
    QWindow* handle = window_.windowHandle();
    QScreen* screen = window_.screen();
    if (handle == nullptr || screen == nullptr)
        return;
    watch(screen);
    const QRect area = screen->availableGeometry();
    const QMargins frame = handle->frameMargins();
    const int scroll_bar =
        window_.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &window_);
    const QSize size = fitted_window_size(form_size_, area.size().shrunkBy(frame), scroll_bar);
    // Moving the form to or from the scroll area takes the keyboard focus from it.
    QWidget* focused = window_.focusWidget();
    if (size == form_size_)
        show_whole();
    else
        show_scrolled();
    if (focused != nullptr && window_.focusWidget() != focused)
        focused->setFocus(Qt::OtherFocusReason);
    window_.setFixedSize(size);
    if (size == form_size_)
        return;
    // Where the window system placed the window, part of it may lie outside the work area. The
    // window's own frame is asked: the widget's copy of it lags behind a change of scale.
    const QSize outer = size.grownBy(frame);
    const QPoint placed = handle->framePosition();
    const QPoint at(within(placed.x(), area.left(), area.width(), outer.width()),
                    within(placed.y(), area.top(), area.height(), outer.height()));
    if (at != placed)
        window_.setGeometry(QRect(at + QPoint(frame.left(), frame.top()), size));
}

void WindowFit::fit_later() {
    // The window system is still placing the window: a size set now would give way to the one
    // it places.
    QMetaObject::invokeMethod(this, &WindowFit::fit, Qt::QueuedConnection);
}

void WindowFit::watch(QScreen* screen) {
    if (screen == screen_)
        return;
    disconnect(area_changed_);
    screen_ = screen;
    area_changed_ =
        connect(screen, &QScreen::availableGeometryChanged, this, &WindowFit::fit_later);
}

void WindowFit::show_whole() {
    if (scroll_area_ == nullptr)
        return;
    QWidget* form = scroll_area_->takeWidget();
    delete window_.layout()->replaceWidget(scroll_area_, form);
    form->show();
    delete scroll_area_;
    scroll_area_ = nullptr;
}

void WindowFit::show_scrolled() {
    if (scroll_area_ != nullptr)
        return;
    scroll_area_ = new QScrollArea(&window_);
    scroll_area_->setFrameShape(QFrame::NoFrame);
    // The form's buttons take the focus, never the area around them.
    scroll_area_->setFocusPolicy(Qt::NoFocus);
    delete window_.layout()->replaceWidget(&form_, scroll_area_);
    // The form keeps the size it is laid out for; the scroll area shows part of it.
    form_.resize(form_size_);
    scroll_area_->setWidget(&form_);
    scroll_area_->show();
}

}  // namespace yov
