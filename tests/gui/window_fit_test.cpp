// The window on screens whose work area is smaller than the window, at the scales Windows sets:
// it stays inside the work area, its content scrolls and every button can be reached; where it
// fits it is the fixed window, pixel for pixel. Runs on the virtual screens of
// screens/work_areas.json (offscreen).
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>
#include <QtTest>
#include <memory>

#include "fake_desktop_services.h"
#include "window_fit.h"
#include "yov_analyzer.h"

using yov::YOVAnalyzer;
using yov::test::fake_desktop_services;

namespace {

const QSize fixed_size(800, 650);

QScreen* screen_named(const QString& name) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

}  // namespace

class window_fit_test : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        services = std::make_unique<fake_desktop_services>();
        app = std::make_unique<YOVAnalyzer>(*services);
    }
    void cleanup() {
        app.reset();
        services.reset();
    }

    // The window's size for a form of 800x650 in the room a work area leaves inside the frame,
    // with scroll bars 14 wide.
    void fitted_sizes_data() {
        QTest::addColumn<QSize>("room");
        QTest::addColumn<QSize>("fitted");
        QTest::newRow("room to spare") << QSize(1916, 1010) << fixed_size;
        QTest::newRow("exactly the form") << QSize(800, 650) << fixed_size;
        QTest::newRow("low: the vertical bar beside the form")
            << QSize(1089, 547) << QSize(814, 547);
        QTest::newRow("low, the bar takes the last width") << QSize(810, 547) << QSize(810, 547);
        QTest::newRow("narrow: the horizontal bar below") << QSize(764, 1322) << QSize(764, 664);
        QTest::newRow("narrow, the bar takes the last height")
            << QSize(790, 655) << QSize(790, 655);
        QTest::newRow("both") << QSize(698, 478) << QSize(698, 478);
        QTest::newRow("nothing") << QSize(-4, 0) << QSize(1, 1);
    }
    void fitted_sizes() {
        QFETCH(QSize, room);
        QTEST(yov::fitted_window_size(fixed_size, room, 14), "fitted");
    }

    // One row per screen: its work area holds the fixed window or not.
    void window_fits_the_work_area_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("whole");
        for (const char* name : {"1920x1080 at 100 %", "1366x768 at 100 %", "1920x1080 at 125 %",
                                 "2560x1440 at 150 %", "3840x2160 at 200 %"}) {
            QTest::newRow(name) << name << true;
        }
        for (const char* name : {"1024x600 at 100 %", "768x1366 at 100 %", "1366x768 at 125 %",
                                 "1280x720 at 150 %", "1400x1000 at 200 %"}) {
            QTest::newRow(name) << name << false;
        }
    }
    void window_fits_the_work_area() {
        QFETCH(QString, screen);
        QFETCH(bool, whole);
        QScreen* target = screen_named(screen);
        QVERIFY2(target, "run with QT_QPA_PLATFORM=offscreen:configfile=screens/work_areas.json");
        const QRect area = target->availableGeometry();
        app->root->move(area.topLeft() + QPoint(40, 30));
        show();
        QCOMPARE(app->root->screen(), target);
        const QRect frame = app->root->frameGeometry();
        QVERIFY2(area.contains(frame), qPrintable(QString("%1 x %2 in %3 x %4")
                                                      .arg(frame.width())
                                                      .arg(frame.height())
                                                      .arg(area.width())
                                                      .arg(area.height())));
        auto* scroll_area = app->root->findChild<QScrollArea*>();
        if (whole) {
            QCOMPARE(app->root->size(), fixed_size);
            QCOMPARE(app->root->minimumSize(), fixed_size);
            QCOMPARE(app->root->maximumSize(), fixed_size);
            QVERIFY(scroll_area == nullptr);
            QCOMPARE(main_frame()->parentWidget(), app->root.get());
            return;
        }
        QVERIFY(scroll_area != nullptr && scroll_area->isVisible());
        QCOMPARE(main_frame()->size(), fixed_size);
        QCOMPARE(app->root->minimumSize(), app->root->maximumSize());
        // The window takes all of the work area in the direction the form is too big for,
        // and a scroll bar is shown only where the form does not fit.
        const QSize frame_margins = frame.size() - app->root->size();
        const QSize viewport = scroll_area->viewport()->size();
        const bool low = fixed_size.height() + frame_margins.height() > area.height();
        const bool narrow = fixed_size.width() + frame_margins.width() > area.width();
        if (low)
            QCOMPARE(frame.height(), area.height());
        if (narrow)
            QCOMPARE(frame.width(), area.width());
        QCOMPARE(scroll_area->verticalScrollBar()->isVisible(),
                 viewport.height() < fixed_size.height());
        QCOMPARE(scroll_area->horizontalScrollBar()->isVisible(),
                 viewport.width() < fixed_size.width());
        QVERIFY(viewport.width() <= fixed_size.width() && viewport.height() <= fixed_size.height());

        // Every button can be scrolled into view, where it is the widget under the pointer.
        for (QPushButton* button :
             {app->main_file_btn, app->stock_file_btn, app->run_btn, app->clear_btn}) {
            scroll_area->ensureWidgetVisible(button, 0, 0);
            const QRect shown(button->mapTo(scroll_area->viewport(), QPoint(0, 0)), button->size());
            QVERIFY2(scroll_area->viewport()->rect().contains(shown), qPrintable(button->text()));
            const QPoint centre = button->mapTo(app->root.get(), button->rect().center());
            QCOMPARE(app->root->childAt(centre), button);
        }
        scroll_area->ensureWidgetVisible(app->main_file_btn, 0, 0);
        services->file_answers = {"/data/main.xlsx"};
        QTest::mouseClick(app->main_file_btn, Qt::LeftButton);
        QCOMPARE(services->file_requests.size(), size_t{1});
        QVERIFY(app->run_btn->isEnabled());
        scroll_area->ensureWidgetVisible(app->clear_btn, 0, 0);
        QTest::mouseClick(app->clear_btn, Qt::LeftButton);
        QVERIFY(!app->state.main_file);
    }

    // Tab brings the focused button into view: from the first Browse button at the top to
    // CLEAR ALL at the bottom of the form.
    void tab_scrolls_to_the_focused_button() {
        app->root->move(screen_named("1280x720 at 150 %")->availableGeometry().topLeft());
        show();
        auto* scroll_area = app->root->findChild<QScrollArea*>();
        QVERIFY(scroll_area != nullptr);
        app->root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app->root.get()));
        app->main_file_btn->setFocus(Qt::TabFocusReason);
        QCOMPARE(scroll_area->verticalScrollBar()->value(), 0);
        for (int tab = 0; tab < 2; ++tab)
            QTest::keyClick(app->root->windowHandle(), Qt::Key_Tab);
        QVERIFY(app->clear_btn->hasFocus());
        const QRect shown(app->clear_btn->mapTo(scroll_area->viewport(), QPoint(0, 0)),
                          app->clear_btn->size());
        QVERIFY(scroll_area->viewport()->rect().contains(shown));
    }

    // Moved to a small work area the window scrolls; moved back it is the fixed window again,
    // pixel for pixel as it was, without a scroll area.
    void window_refits_on_another_screen() {
        app->root->move(screen_named("1920x1080 at 100 %")->availableGeometry().topLeft());
        show();
        const QImage before = app->root->grab().toImage();
        QVERIFY(app->root->findChild<QScrollArea*>() == nullptr);

        for (const char* small : {"1366x768 at 125 %", "1400x1000 at 200 %"}) {
            QScreen* screen = screen_named(small);
            app->root->move(screen->availableGeometry().topLeft() + QPoint(10, 10));
            QTRY_COMPARE(app->root->screen(), screen);
            QTRY_VERIFY(app->root->findChild<QScrollArea*>() != nullptr);
            QTRY_VERIFY(screen->availableGeometry().contains(app->root->frameGeometry()));
        }

        app->root->move(screen_named("1920x1080 at 100 %")->availableGeometry().topLeft());
        QTRY_VERIFY(app->root->findChild<QScrollArea*>() == nullptr);
        QCOMPARE(app->root->size(), fixed_size);
        QCOMPARE(main_frame()->parentWidget(), app->root.get());
        QTRY_COMPARE(app->root->grab().toImage(), before);
    }

  private:
    void show() {
        app->root->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->root.get()));
    }
    QWidget* main_frame() const { return app->root->findChild<QWidget*>("main_frame"); }

    std::unique_ptr<fake_desktop_services> services;
    std::unique_ptr<YOVAnalyzer> app;
};

QTEST_MAIN(window_fit_test)
#include "window_fit_test.moc"
