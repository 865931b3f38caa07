#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSize>

class QEvent;
class QScreen;
class QScrollArea;
class QWidget;

namespace yov {

// The size of a window that shows a form of form_size within room, the work area of its screen
// less the window's frame: form_size itself where it fits; else as much of room as the form and
// the scroll bars it then needs (each scroll_bar thick) can fill.
QSize fitted_window_size(QSize form_size, QSize room, int scroll_bar);

// Keeps a window of fixed size inside the work area of its screen. Where the work area holds
// the window with its frame, the window keeps its size and shows form as it is laid out; where
// it does not, the window takes fitted_window_size, lies within the work area and shows form
// in a scroll area. Refits when the window is shown, moves to another screen or the work area
// changes (a taskbar moved, another scale). The object filters the window's events and lives as
// long as the window.
class WindowFit final : public QObject {
  public:
    // form is the one widget of window's layout; window has its fixed size.
    WindowFit(QWidget& window, QWidget& form);

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void fit();
    void fit_later();
    void watch(QScreen* screen);
    void show_whole();
    void show_scrolled();

    QWidget& window_;
    QWidget& form_;
    const QSize form_size_;
    QScrollArea* scroll_area_ = nullptr;
    QPointer<QScreen> screen_;
    QMetaObject::Connection screen_changed_;
    QMetaObject::Connection area_changed_;
};

}  // namespace yov
