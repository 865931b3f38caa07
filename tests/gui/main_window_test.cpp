// The window as the user meets it: its frame, its widgets and their texts, the file selection
// and the ready state of START ANALYSIS.
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "fake_desktop_services.h"
#include "widget_colors.h"
#include "yov_analyzer.h"

using yov::YOVAnalyzer;
using yov::test::background;
using yov::test::fake_desktop_services;
using yov::test::text_color;

namespace {

// The tests click through a real YOVAnalyzer window whose desktop calls go to a fake. A test puts
// paths in file_answers, clicks a Browse button, and then reads the labels, colors and state the
// window made of them, or the requests the fake recorded. The expected widget tree stands in one
// table that the tree test and the layout test both walk. Slots ending in _data fill the rows for
// the slot of the same name. Colors come from the palette for resting states and from grabbed
// pixels where hover, press or focus changes the painting.
const QString quick_guide =
    "1️⃣  Select your main inventory Excel file\n"
    "2️⃣  (Optional) Select stock pile Excel file  \n"
    "3️⃣  Click START ANALYSIS\n"
    "\n"
    "Color Legend:\n"
    "🟢 GREEN - Complete sets on same pallet\n"
    "🟡 YELLOW - Complete sets on different pallets\n"
    "🟠 ORANGE - Sets completable with stock (main + stock items)\n"
    "🔴 RED - Incomplete sets (missing parts not found anywhere)\n"
    "⚪ WHITE - Single parts (1/1) - standalone items\n"
    "\n"
    "Output: PalletView.xlsx with smart coloring and helper columns";

// The widget tree in creation order: name, parent, text, font size, bold, italic.
struct widget_row {
    const char* name;
    const char* parent;
    QString text;
    // Zero marks a widget whose font is not compared, such as a frame or the progress bar; bold
    // and italic mean nothing in such a row.
    int points;
    bool bold;
    bool italic;
};

const std::vector<widget_row>& widget_table() {
    // Row order is part of the expectation, because the names are compared as a list. A parent
    // stands before its children, and its whole subtree before its next sibling: credit_frame and
    // its three labels come before status_container.
    static const std::vector<widget_row> rows{
        {"main_frame", "root", {}, 0, false, false},
        {"header_frame", "main_frame", {}, 0, false, false},
        {"title_label", "header_frame", "🔍 YOV Trading Parts Analyzer", 20, true, false},
        {"subtitle_label", "header_frame", "Professional Inventory Analysis", 10, false, false},
        {"credit_frame", "header_frame", {}, 0, false, false},
        {"credit_by_label", "credit_frame", "Developed by ", 8, false, true},
        {"credit_company_label", "credit_frame", "Kelpo-Systems", 8, true, true},
        {"credit_client_label", "credit_frame", " for YOV Trading", 8, true, true},
        {"status_container", "main_frame", {}, 0, false, false},
        {"status_label", "status_container", "● Ready to import Excel files", 11, false, false},
        {"progress_bar", "status_container", {}, 0, false, false},
        {"file_frame", "main_frame", {}, 0, false, false},
        {"main_card", "file_frame", {}, 0, false, false},
        {"main_label", "main_card", "📁 Main Inventory File", 10, true, false},
        {"main_file_inner", "main_card", {}, 0, false, false},
        {"main_file_label", "main_file_inner", "No file selected", 9, false, false},
        {"main_file_btn", "main_file_inner", "📂 Browse", 9, true, false},
        {"stock_card", "file_frame", {}, 0, false, false},
        {"stock_label", "stock_card", "📦 Stock/Backup File (Optional)", 10, true, false},
        {"stock_file_inner", "stock_card", {}, 0, false, false},
        {"stock_file_label", "stock_file_inner", "No file selected (Optional)", 9, false, false},
        {"stock_file_btn", "stock_file_inner", "📂 Browse", 9, true, false},
        {"button_frame", "main_frame", {}, 0, false, false},
        {"run_btn", "button_frame", "▶ START ANALYSIS", 12, true, false},
        {"clear_btn", "button_frame", "🗑 CLEAR ALL", 12, true, false},
        {"instructions_frame", "main_frame", {}, 0, false, false},
        {"inst_title", "instructions_frame", "ℹ️ Quick Guide", 11, true, false},
        {"inst_text", "instructions_frame", quick_guide, 9, false, false},
        {"footer_label", "main_frame", "© Kelpo-Systems · PalletView v1.5", 8, false, false},
    };
    return rows;
}

// The text the widget shows; for a label drawn from markup, the text it reads out.
QString widget_text(QWidget& widget) {
    if (auto* label = qobject_cast<QLabel*>(&widget)) {
        // For a rich text label, text() would return the markup source, so the accessible name is
        // what can be compared with the table.
        if (label->textFormat() == Qt::RichText)
            return label->accessibleName();
        return label->text();
    }
    if (auto* button = qobject_cast<QPushButton*>(&widget))
        return button->text();
    // Frames and the progress bar end here. The null string equals the table's empty text, so the
    // same comparison serves them too.
    return {};
}

// Gives the widget's rectangle in window coordinates. geometry() is relative to the parent, so
// widgets in different frames could not be compared by it.
QRect in_window(QWidget& widget) {
    return QRect(widget.mapTo(widget.window(), QPoint(0, 0)), widget.size());
}

}  // namespace

// Qt Test runs the private slots as tests, with init before and cleanup after each test and each
// data row. A selection, a cleared label or a recorded request therefore never carries over to the
// next row. Helpers belong under plain private, or they would be run as tests.
class main_window_test : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        // The fake must exist first, because the window is built on a reference to it.
        services = std::make_unique<fake_desktop_services>();
        app = std::make_unique<YOVAnalyzer>(*services);
    }
    void cleanup() {
        // The window goes before the services it was given, so nothing it does while closing can
        // reach a destroyed object.
        app.reset();
        services.reset();
    }

    void window_is_fixed_and_titled() {
        QCOMPARE(app->root->windowTitle(), "YOV Trading Parts Analyzer v1.5 - Kelpo-Systems");
        // Equal minimum and maximum sizes are what make the window impossible to resize.
        QCOMPARE(app->root->minimumSize(), QSize(800, 650));
        QCOMPARE(app->root->maximumSize(), QSize(800, 650));
        QCOMPARE(background(*app->root), QColor("#ffb347"));
        QVERIFY(!app->state.main_file);
        QVERIFY(!app->state.stock_file);
#ifdef _WIN32
        QCOMPARE(app->state.output_path, "C:\\temp\\export");
#else
        const QString home = qEnvironmentVariable("HOME");
        // With HOME set to /home/u the expected path is /home/u/temp/export; with HOME unset or
        // empty it is /tmp/export. The test reads the variable itself, so it holds under whatever
        // account runs it.
        QCOMPARE(app->state.output_path,
                 home.isEmpty() ? "/tmp/export" : home.toStdString() + "/temp/export");
#endif
    }

    void widgets_have_their_parents_texts_and_fonts() {
        QStringList created;
        // Widgets without an object name are left out, so an unnamed helper widget does not
        // disturb the list, while a new named one needs a row in the table.
        for (auto* widget : app->root->findChildren<QWidget*>()) {
            if (!widget->objectName().isEmpty())
                created << widget->objectName();
        }
        QStringList expected;
        for (const auto& row : widget_table())
            expected << row.name;
        // Comparing whole lists catches a missing, an extra and a misplaced widget at once; the
        // lookups by name further down would notice just the missing one.
        QCOMPARE(created, expected);

        for (const auto& row : widget_table()) {
            auto* widget = app->root->findChild<QWidget*>(row.name);
            // QVERIFY2 leaves the test when it fails, so the lines below never use a null pointer.
            // The row's name tells which widget was meant.
            QVERIFY2(widget, row.name);
            QCOMPARE(widget->parentWidget()->objectName(), QString(row.parent));
            QCOMPARE(widget_text(*widget), row.text);
            if (row.points == 0)
                continue;
            const QFont font = widget->font();
            // These are the requested families, not the font that was found, so the check passes
            // on a machine without Segoe UI. The font really used is looked at in
            // everything_fits_in_the_window.
            QVERIFY2(font.families().startsWith("Segoe UI"), row.name);
            QCOMPARE(font.pointSize(), row.points);
            QCOMPARE(font.bold(), row.bold);
            QCOMPARE(font.italic(), row.italic);
        }
        // The window's own pointers must lead to the very widgets found by name, since other tests
        // use both ways to reach them.
        QCOMPARE(app->status_label, app->root->findChild<QLabel*>("status_label"));
        QCOMPARE(app->run_btn, app->root->findChild<QPushButton*>("run_btn"));
        QCOMPARE(app->clear_btn, app->root->findChild<QPushButton*>("clear_btn"));
        for (QPushButton* button :
             {app->main_file_btn, app->stock_file_btn, app->run_btn, app->clear_btn}) {
            QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        }
    }

    // File names are shown as they are, never read as markup.
    void labels_show_plain_text() {
        // The answer has to be in place before the click, because the dialog is asked for during
        // click() and the label is already set when it returns. The tag in the name would turn
        // bold if the label read markup.
        services->file_answers = {"/data/<b>bold.xlsx"};
        app->main_file_btn->click();
        QCOMPARE(app->main_file_label->text(), "<b>bold.xlsx");
        QCOMPARE(app->main_file_label->textFormat(), Qt::PlainText);
    }

    // Run once per font family by the suite (YOV_TEST_FONT_FAMILY names the family that the
    // fonts given to the test leave the window), and with the machine's fonts.
    void everything_fits_in_the_window() {
        const QString family = qEnvironmentVariable("YOV_TEST_FONT_FAMILY");
        // Without the variable the layout is still checked, with whatever fonts the machine has.
        if (!family.isEmpty()) {
            for (const char* name : {"title_label", "status_label", "inst_text", "run_btn"}) {
                auto* widget = app->root->findChild<QWidget*>(name);
                // QFontInfo reports the font that was matched, unlike QFont, which repeats the
                // request. This proves that the run really measures the family it is named for.
                QCOMPARE(QFontInfo(widget->font()).family(), family);
            }
        }
        app->root->show();
        // The positions below mean something only once the window has been shown and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(app->root.get()));
        QCOMPARE(app->main_file_label->text(), "No file selected");
        QCOMPARE(app->stock_file_label->text(), "No file selected (Optional)");
        const QRect window = app->root->rect();
        for (const auto& row : widget_table()) {
            auto* widget = app->root->findChild<QWidget*>(row.name);
            const QRect rect = in_window(*widget);
            // Containment in the window alone would miss a widget that sticks out of its own frame
            // but still lies inside the window, so the parent is checked as well.
            QVERIFY2(window.contains(rect), row.name);
            // Nothing is cut off by its frame either.
            if (widget->parentWidget() != app->root.get())
                QVERIFY2(widget->parentWidget()->rect().contains(widget->geometry()), row.name);
            // A size the widget was given stands for its hint, as in the layout.
            const int least_height = widget->minimumHeight() > 0
                                         ? widget->minimumHeight()
                                         : widget->minimumSizeHint().height();
            QVERIFY2(widget->height() >= least_height, row.name);
            QVERIFY2(widget->width() >= widget->minimumSizeHint().width(), row.name);
        }
        // Cards stack from the top in order, the footer stands at the bottom.
        int bottom = 0;
        // The names are in their order from top to bottom, and each one is held against the bottom
        // of the one before. The two file cards are named instead of file_frame, so their order
        // inside it is checked too.
        for (const char* name : {"header_frame", "status_container", "main_card", "stock_card",
                                 "button_frame", "instructions_frame", "footer_label"}) {
            const QRect rect = in_window(*app->root->findChild<QWidget*>(name));
            QVERIFY2(rect.top() >= bottom, name);
            bottom = rect.bottom();
        }
        // Cards fill the width inside the outer frame's pads; the button row is centred.
        for (const char* name :
             {"header_frame", "status_container", "main_card", "instructions_frame"}) {
            const QRect rect = in_window(*app->root->findChild<QWidget*>(name));
            // The window is 800 wide, and a pad of 30 on both sides leaves 800 - 2 * 30 = 740.
            QCOMPARE(rect.left(), 30);
            QCOMPARE(rect.width(), 740);
        }
        const QRect buttons = in_window(*app->root->findChild<QWidget*>("button_frame"));
        // Centres are whole pixels: the window spans 0 to 799 and its centre is 399. One pixel of
        // difference allows for that rounding.
        QVERIFY(qAbs(buttons.center().x() - window.center().x()) <= 1);
        QVERIFY(in_window(*app->run_btn).right() < in_window(*app->clear_btn).left());
        // The file name label takes the row's width beside its Browse button.
        QVERIFY(in_window(*app->main_file_label).right() < in_window(*app->main_file_btn).left());
        // The factor shows that the label takes up the spare width, rather than being just wide
        // enough for its text.
        QVERIFY(app->main_file_label->width() > 3 * app->main_file_btn->width());
    }

    // The background each button paints at rest, with the pointer on it and pressed; START
    // ANALYSIS has no active background of its own.
    void buttons_show_their_active_backgrounds_data() {
        // The first column holds an object name, which the test uses to find the button.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("rest");
        QTest::addColumn<QString>("active");
        QTest::newRow("main Browse") << "main_file_btn"
                                     << "#ff8c42"
                                     << "#ff7a2e";
        QTest::newRow("stock Browse") << "stock_file_btn"
                                      << "#ff8c42"
                                      << "#ff7a2e";
        QTest::newRow("CLEAR ALL") << "clear_btn"
                                   << "#6c757d"
                                   << "#ffb347";
        QTest::newRow("START ANALYSIS ready") << "run_btn"
                                              << "#00a651"
                                              << "#00a651";
    }

    void buttons_show_their_active_backgrounds() {
        QFETCH(QString, button);
        QFETCH(QString, rest);
        QFETCH(QString, active);
        services->file_answers = {"/data/main.xlsx"};
        // A main file is chosen so that START ANALYSIS is enabled. Without one its background
        // would be #ff8c42, as selection_states_data shows, and the row expecting #00a651 at rest
        // would fail.
        app->main_file_btn->click();
        auto* widget = app->root->findChild<QPushButton*>(button);
        app->root->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->root.get()));
        // A corner of the pad, clear of the text.
        const auto painted = [&] { return widget->grab().toImage().pixelColor(2, 2).name(); };
        QCOMPARE(painted(), rest);
        QTest::mouseMove(widget);
        // Makes sure the pointer really arrived; otherwise START ANALYSIS, whose two colors are
        // equal, would pass without having been hovered.
        QVERIFY(widget->underMouse());
        QCOMPARE(painted(), active);
        // The pointer leaves the button first, so that the color seen next comes from the press
        // alone and not from hovering.
        QTest::mouseMove(app->root.get(), QPoint(1, 1));
        QVERIFY(!widget->underMouse());
        // setDown shows the pressed look without emitting clicked, so no dialog opens, nothing is
        // cleared and no run starts.
        widget->setDown(true);
        QCOMPARE(painted(), active);
        widget->setDown(false);
    }

    // Space, Return and Enter press the button that has the keyboard focus.
    void keys_press_the_focused_button_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        // Four buttons with three keys each give twelve rows, named like "run_btn Space".
        for (const char* button : {"main_file_btn", "stock_file_btn", "run_btn", "clear_btn"}) {
            QTest::addRow("%s Space", button) << button << int(Qt::Key_Space);
            QTest::addRow("%s Return", button) << button << int(Qt::Key_Return);
            QTest::addRow("%s Enter", button) << button << int(Qt::Key_Enter);
        }
    }

    void keys_press_the_focused_button() {
        QFETCH(QString, button);
        QFETCH(int, key);
        services->file_answers = {"/data/main.xlsx"};
        // Enables START ANALYSIS, since a disabled button cannot take the focus. For the main
        // Browse button this click comes before the spy is made, so it is not counted.
        app->main_file_btn->click();
        auto* widget = app->root->findChild<QPushButton*>(button);
        // hasFocus() is true only in the active window, so being visible is not enough here.
        show_active();
        widget->setFocus(Qt::TabFocusReason);
        QVERIFY(widget->hasFocus());
        QSignalSpy clicked(widget, &QPushButton::clicked);
        // Qt::Key_Enter is the key on the numeric keypad, whose events carry the keypad modifier;
        // Return is the one on the main keyboard.
        const auto modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        // The key goes to the window and not to the button, so it has to find its way through the
        // focus as a real key press does.
        QTest::keyClick(app->root->windowHandle(), Qt::Key(key), modifiers);
        // Exactly one click: a key handled both by the button itself and by an added shortcut
        // would give two.
        QCOMPARE(clicked.count(), 1);
        // START ANALYSIS has started a run on the worker; it ends here, with the window's
        // events served as the user's would be, not in the window's destruction.
        QTRY_VERIFY(!app->run_in_progress());
    }

    // The button with the keyboard focus has a dark ring along its edge; the others do not,
    // and the ring takes no room: the button's size stays.
    void the_focused_button_shows_a_ring() {
        services->file_answers = {"/data/main.xlsx"};
        app->main_file_btn->click();
        show_active();
        const QList<QPushButton*> buttons{app->main_file_btn, app->stock_file_btn, app->run_btn,
                                          app->clear_btn};
        // Samples the middle of the left, right, top and bottom edges, then the pixel one step in
        // from the top left corner. For an image of 100 by 30 these are (0,15), (99,15), (50,0),
        // (50,29) and (1,1). The size is taken from the image, which may have more pixels than the
        // widget when the display is scaled.
        const auto edges = [](QPushButton& button) {
            const QImage image = button.grab().toImage();
            const int w = image.width();
            const int h = image.height();
            QStringList colors;
            for (QPoint p : {QPoint(0, h / 2), QPoint(w - 1, h / 2), QPoint(w / 2, 0),
                             QPoint(w / 2, h - 1), QPoint(1, 1)}) {
                colors << image.pixelColor(p).name();
            }
            return colors.join(' ');
        };
        for (QPushButton* focused : buttons) {
            const QSize size = focused->size();
            focused->setFocus(Qt::TabFocusReason);
            QVERIFY(focused->hasFocus());
            for (QPushButton* button : buttons) {
                // Each button is compared with its own background, because START ANALYSIS is green
                // while the Browse buttons are orange.
                const QString plain = background(*button).name();
                const QString ring = "#333333";
                const QString expected = QStringList(4, button == focused ? ring : plain).join(' ');
                // The focused button must give #333333 five times. The fifth sample at (1,1) asks
                // for a ring more than one pixel deep, as a single line would cover only row 0 and
                // column 0.
                QCOMPARE(edges(*button), expected + " " + (button == focused ? ring : plain));
            }
            // Had the ring been added around the button, the size would have grown with the focus.
            QCOMPARE(focused->size(), size);
        }
    }

    // The guide's ℹ️ shows as a color emoji where a color emoji font is installed, and its
    // keycap digits on keys of their own rather than beside empty squares.
    void guide_emoji_show_in_color() {
        // Without that font there is no color emoji to look for, so the test is skipped rather
        // than failed.
        if (!QFontDatabase::families().contains("Noto Color Emoji"))
            QSKIP("no color emoji font installed (fonts-noto-color-emoji)");
        app->root->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->root.get()));
        const auto colors = [](QWidget& widget) {
            const QImage image = widget.grab().toImage();
            int saturated = 0;
            int keys = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // The comparison adds 1 or 0. Saturation runs from 0 for grey to 255, so
                    // black, white and grey text does not count. The key color does: #5b7c99 has
                    // (153 - 91) / 153 of 255, about 103.
                    saturated += c.hsvSaturation() > 60;
                    keys += c == QColor("#5b7c99");
                }
            }
            return std::pair{saturated, keys};
        };
        auto* title = app->root->findChild<QLabel*>("inst_title");
        auto* guide = app->root->findChild<QLabel*>("inst_text");
        QVERIFY(colors(*title).first > 20);
        // The guide has three keycap digits, and each is expected to bring about 20 pixels of the
        // key color, so the total must pass 60.
        QVERIFY(colors(*guide).second > 3 * 20);
    }

    // A name too long for its label is shortened in the middle; the tooltip gives the path.
    void long_file_names_are_shortened_in_the_middle() {
        // Twenty times ten characters and the nine of "2024.xlsx" make a name of 209 characters,
        // far wider than the label.
        const QString name = QString("Inventory ").repeated(20) + "2024.xlsx";
        const QString path = "/data/" + name;
        // Two answers for two dialogs: the main file's click takes the first, the stock file's the
        // second.
        services->file_answers = {path, path};
        // Shown before the files are chosen, because a name can be fitted only to a label that
        // already has its width.
        app->root->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->root.get()));
        app->main_file_btn->click();
        app->stock_file_btn->click();
        for (QLabel* label : {app->main_file_label, app->stock_file_label}) {
            QVERIFY(label->text().contains("…"));
            QVERIFY(label->text().startsWith("Inventory"));
            QVERIFY(label->text().endsWith("2024.xlsx"));
            QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) < label->width());
            QCOMPARE(label->toolTip(), path);
        }
        // The long name must not push its button aside or out of the window.
        QVERIFY(in_window(*app->main_file_label).right() < in_window(*app->main_file_btn).left());
        QVERIFY(QRect(QPoint(0, 0), app->root->size()).contains(in_window(*app->main_file_btn)));
        app->clear_btn->click();
        QCOMPARE(app->main_file_label->text(), "No file selected");
        // The tooltip has to go together with the text, or the label would still name a file that
        // is no longer chosen.
        QCOMPARE(app->main_file_label->toolTip(), "");
    }

    // A disabled Browse button (during a run) looks disabled: its text dims.
    void disabled_browse_buttons_look_disabled() {
        app->root->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->root.get()));
        for (QPushButton* button : {app->main_file_btn, app->stock_file_btn}) {
            // Grabbed while still enabled, to have something to compare with. The palette checks
            // tell which color is set; the pictures tell that the difference is really painted.
            const QImage enabled = button->grab().toImage();
            QCOMPARE(text_color(*button), QColor("white"));
            button->setEnabled(false);
            QCOMPARE(text_color(*button), QColor("#666666"));
            QVERIFY(button->grab().toImage() != enabled);
            QCOMPARE(background(*button), QColor("#ff8c42"));
        }
    }

    void file_dialogs_ask_for_excel_files() {
        app->main_file_btn->click();
        app->stock_file_btn->click();
        // A failure here ends the test before the two requests are read by index.
        QCOMPARE(services->file_requests.size(), 2u);
#ifdef _WIN32
        const QStringList filters{"Excel files (*.xlsx *.xls *.xlsm)", "All files (*.*)",
                                  "CSV files (*.csv *.txt)"};
#else
        // Here the pattern for all files is a bare star, because "*.*" would pass over names
        // without a dot.
        const QStringList filters{"Excel files (*.xlsx *.xls *.xlsm)", "All files (*)",
                                  "CSV files (*.csv *.txt)"};
#endif
        QCOMPARE(services->file_requests[0].title, "Select Main Inventory Excel File");
        QCOMPARE(services->file_requests[1].title, "Select Stock Pile Excel File (Optional)");
        for (const auto& request : services->file_requests) {
            QCOMPARE(request.filters, filters);
            QCOMPARE(request.parent, app->root.get());
        }
    }

    // Each row: the user's steps ("main:PATH" and "stock:PATH" choose a file in that card's
    // dialog, "main:" and "stock:" cancel it, "clear" presses CLEAR ALL; paths are in a
    // temporary folder whose subfolders a and b exist), then the folder each dialog started in.
    void dialogs_start_where_the_files_are_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("folders");
        QTest::newRow("first dialogs in the home folder")
            << QStringList{"main:", "stock:"} << QStringList{"{home}", "{home}"};
        // The second dialog starts in a, where the last file was chosen. Later the main card goes
        // back to a although b was used last, since a card's own file comes first.
        QTest::newRow("each card in its own file's folder")
            << QStringList{"main:a/m.xlsx", "stock:b/s.xlsx", "main:", "stock:"}
            << QStringList{"{home}", "a", "a", "b"};
        // The stock card never gets a file, so it follows the main card: first to a, then to b
        // after m.csv is chosen there.
        QTest::newRow("a card without a file where the last file was chosen")
            << QStringList{"main:a/m.xlsx", "stock:", "main:b/m.csv", "stock:"}
            << QStringList{"{home}", "a", "a", "b"};
        // After clearing, neither card has a file of its own, so both start in b, the folder used
        // last.
        QTest::newRow("CLEAR ALL keeps the last folder")
            << QStringList{"main:a/m.xlsx", "stock:b/s.xlsx", "clear", "main:", "stock:"}
            << QStringList{"{home}", "a", "b", "b"};
        // The folder gone is never created. It is both the stock file's folder and the last one
        // used, so the stock dialog falls back to the home folder, while the main card still has
        // a.
        QTest::newRow("a folder that is gone is passed over")
            << QStringList{"main:a/m.xlsx", "stock:gone/s.xlsx", "main:", "stock:"}
            << QStringList{"{home}", "a", "a", "{home}"};
    }

    void dialogs_start_where_the_files_are() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, folders);
        QTemporaryDir temp;
        QVERIFY(QDir(temp.path()).mkpath("a") && QDir(temp.path()).mkpath("b"));
        for (const QString& step : steps) {
            if (step == "clear") {
                app->clear_btn->click();
                continue;
            }
            const QString file = step.mid(step.indexOf(':') + 1);
            // An empty answer stands for cancel and must stay empty, as filePath would turn it
            // into the temporary folder's path. The files themselves are never created; only their
            // folders matter here.
            services->file_answers = {file.isEmpty() ? file : temp.filePath(file)};
            (step.startsWith("main") ? app->main_file_btn : app->stock_file_btn)->click();
        }
#ifdef _WIN32
        // The {home} of the rows means the documents folder on Windows and the home directory
        // elsewhere.
        const QString home = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
#else
        const QString home = QDir::homePath();
#endif
        QStringList started;
        for (const auto& request : services->file_requests)
            started << request.folder;
        // Taken by reference, so the placeholders and relative names are replaced in the expected
        // list itself.
        for (QString& folder : folders)
            folder = folder == "{home}" ? home : temp.filePath(folder);
        QCOMPARE(started, folders);
    }

    // Each row: the user's steps, then what the two file labels, START ANALYSIS and the status
    // line show. Steps: "main:PATH" and "stock:PATH" choose a file, "main:" and "stock:" cancel
    // the dialog, "clear" presses CLEAR ALL.
    void selection_states_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("main_text");
        QTest::addColumn<QString>("main_colors");
        QTest::addColumn<QString>("stock_text");
        QTest::addColumn<QString>("stock_colors");
        QTest::addColumn<bool>("run_enabled");
        QTest::addColumn<QString>("run_colors");
        QTest::addColumn<QString>("status");

        const QString idle = "● Ready to import Excel files";
        const QString ready = "✅ Ready to start analysis";
        const QString start_label = "#666666 on #f8f9fa";
        // Clearing brings back the text but not the first background: a cleared label stays on
        // #ff8c42, while an untouched one is on #f8f9fa.
        const QString cleared_label = "#666666 on #ff8c42";
        QTest::newRow("window opened")
            << QStringList{} << "No file selected" << start_label << "No file selected (Optional)"
            << start_label << false << "#666666 on #ff8c42" << idle;
        QTest::newRow("main file chosen")
            << QStringList{"main:/data/Inventory 2024.xlsx"} << "Inventory 2024.xlsx"
            << "#333333 on #ff8c42"
            << "No file selected (Optional)" << start_label << true << "#ffffff on #00a651"
            << ready;
        QTest::newRow("both files chosen")
            << QStringList{"stock:/data/stock.xlsm", "main:/data/main.xlsx"} << "main.xlsx"
            << "#333333 on #ff8c42"
            << "stock.xlsm"
            << "#ffb347 on #00a651" << true << "#ffffff on #00a651" << ready;
        // A stock file alone is not enough to start; the status stays idle and START ANALYSIS
        // disabled.
        QTest::newRow("only a stock file chosen")
            << QStringList{"stock:/data/stock.xlsx"} << "No file selected" << start_label
            << "stock.xlsx"
            << "#ffb347 on #00a651" << false << "#666666 on #ff8c42" << idle;
        QTest::newRow("any file through All files")
            << QStringList{"main:/data/notes.txt"} << "notes.txt"
            << "#333333 on #ff8c42"
            << "No file selected (Optional)" << start_label << true << "#ffffff on #00a651"
            << ready;
        QTest::newRow("cancel keeps the earlier choice")
            << QStringList{"main:/data/first.xlsx", "main:", "stock:"} << "first.xlsx"
            << "#333333 on #ff8c42"
            << "No file selected (Optional)" << start_label << true << "#ffffff on #00a651"
            << ready;
        QTest::newRow("cancel at the start changes nothing")
            << QStringList{"main:", "stock:"} << "No file selected" << start_label
            << "No file selected (Optional)" << start_label << false << "#666666 on #ff8c42"
            << idle;
        QTest::newRow("cleared") << QStringList{"main:/data/main.xlsx", "stock:/data/stock.xlsx",
                                                "clear"}
                                 << "No file selected" << cleared_label
                                 << "No file selected (Optional)" << cleared_label << false
                                 << "#666666 on #ff8c42" << idle;
        // Only the main label leaves the cleared colors, because nothing was chosen for the stock
        // card after the clear.
        QTest::newRow("chosen again after clearing")
            << QStringList{"main:/data/a.xlsx", "clear", "main:/data/b.xlsx"} << "b.xlsx"
            << "#333333 on #ff8c42"
            << "No file selected (Optional)" << cleared_label << true << "#ffffff on #00a651"
            << ready;
    }

    void selection_states() {
        QFETCH(QStringList, steps);
        for (const QString& step : steps) {
            if (step == "clear") {
                app->clear_btn->click();
                continue;
            }
            // Split at the first colon only, so a colon inside the path would stay part of it.
            const auto colon = step.indexOf(':');
            services->file_answers = {step.mid(colon + 1)};
            (step.startsWith("main") ? app->main_file_btn : app->stock_file_btn)->click();
        }
        const auto colors = [](QWidget& w) {
            return text_color(w).name() + " on " + background(w).name();
        };
        // QTEST compares with the named column of the current row, so the names must match those
        // in selection_states_data.
        QTEST(app->main_file_label->text(), "main_text");
        QTEST(colors(*app->main_file_label), "main_colors");
        QTEST(app->stock_file_label->text(), "stock_text");
        QTEST(colors(*app->stock_file_label), "stock_colors");
        QTEST(app->run_btn->isEnabled(), "run_enabled");
        QTEST(colors(*app->run_btn), "run_colors");
        QTEST(app->status_label->text(), "status");
        QCOMPARE(text_color(*app->status_label), QColor("#00A651"));
        // Browsing and clearing never disable the Browse buttons or CLEAR ALL.
        QVERIFY(app->main_file_btn->isEnabled());
        QVERIFY(app->stock_file_btn->isEnabled());
        QVERIFY(app->clear_btn->isEnabled());
        // File choices are recorded in file_requests, so an empty list here means that selecting
        // and clearing brought up no message.
        QVERIFY(services->dialogs.empty());
    }

    void selection_keeps_the_full_path() {
        services->file_answers = {"/data/in/main.xlsx", "/data/in/stock.xlsx"};
        app->main_file_btn->click();
        app->stock_file_btn->click();
        // The label shows just the file name, but the state must keep the folder as well. value_or
        // turns a missing choice into a failed comparison instead of reading an empty optional.
        QCOMPARE(app->state.main_file.value_or(""), "/data/in/main.xlsx");
        QCOMPARE(app->state.stock_file.value_or(""), "/data/in/stock.xlsx");
        // A copy taken before the clear, to show that CLEAR ALL drops the two files but leaves the
        // output path alone.
        const std::string output = app->state.output_path;
        app->clear_btn->click();
        QVERIFY(!app->state.main_file);
        QVERIFY(!app->state.stock_file);
        QCOMPARE(app->state.output_path, output);
    }

    // A disabled START ANALYSIS does not start a run.
    void start_is_inert_until_a_main_file_is_chosen() {
        // click() does nothing on a disabled button, so this holds only as long as the window
        // opens with the button disabled.
        app->run_btn->click();
        QVERIFY(services->dialogs.empty());
        QCOMPARE(app->status_label->text(), "● Ready to import Excel files");
    }

  private:
    // Shows the window and makes it the active one, so that its widgets can take the focus.
    void show_active() {
        app->root->show();
        app->root->activateWindow();
        // Activation is up to the window system and arrives later as an event; the wait serves
        // events until then.
        QVERIFY(QTest::qWaitForWindowActive(app->root.get()));
    }

    // Declared before app, so that even without cleanup the window would be destroyed first.
    std::unique_ptr<fake_desktop_services> services;
    std::unique_ptr<YOVAnalyzer> app;
};

// Supplies main with a QApplication for the widgets. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(main_window_test)
#include "main_window_test.moc"
