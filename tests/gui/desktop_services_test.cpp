// The desktop's facilities as the window uses them: message boxes that show their emoji in
// color, and opening the export folder with the desktop's handler, where a handler that fails
// or is missing gives a short reason, so that the run can show it.
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "desktop_services.h"
#include "drawn_text.h"

#ifndef _WIN32
#include <QDBusConnection>
#include <QProcess>
#include <QScopeGuard>
#include <QUrl>
#endif

namespace {

#ifndef _WIN32
// A file manager on the bus that only notes what it was asked to show.
class fake_file_manager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

  public:
    QStringList items;

  public slots:
    void ShowItems(const QStringList& uris, const QString& /*startup_id*/) { items << uris; }
};
#endif

const QString summary =
    "✅ Analysis Completed Successfully!\n\n📊 Color-Coded Results:\n"
    "🟢 GREEN - Complete Sets (Same Pallet): 4\n"
    "🟡 YELLOW - Complete Sets (Different Pallets): 2\n"
    "🟠 ORANGE - Completable with Stock: 3\n"
    "🔴 RED - Incomplete/Not Found: 1\n"
    "⚪ WHITE - Single Parts (1/1): 1\n\n"
    "📋 Total Parts Analyzed: 11\n"
    "⚠️ Rows not in the report (see sheet Skipped rows): 2\n"
    "🚚 Boxes to move (see sheet Moves): 3\n"
    "📦 Boxes to fetch from stock (see sheet From stock): 2\n\n"
    "📁 File saved to: /home/u/temp/export\n\nWould you like to open the export folder?";

// The first glyph of one line of a rendered text: the rows of its line and what it shows.
struct first_glyph {
    int top;
    int bottom;
    QString color;  // red, orange, yellow, green or blue; white; dark; or mixed
};

// How a glyph reads: the hue most of its strongly colored pixels share; white when it has
// none and nothing darker than a light grey; dark when it has dark pixels and no color.
QString glyph_color(const QImage& image, QRect glyph, QColor background) {
    std::map<QString, int> hues;
    int colored = 0;
    int darkest = 255;
    bool ink = false;
    for (int y = glyph.top(); y <= glyph.bottom(); ++y) {
        for (int x = glyph.left(); x <= glyph.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            ink = ink || c != background;
            darkest = std::min(darkest, c.value());
            if (c.hsvSaturation() < 100 || c.value() < 100)
                continue;
            const int h = c.hsvHue();
            ++colored;
            ++hues[h < 15 || h >= 340 ? "red"
                   : h < 40           ? "orange"
                   : h < 70           ? "yellow"
                   : h < 170          ? "green"
                                      : "blue"];
        }
    }
    if (!ink)
        return "empty";
    if (colored == 0)
        return darkest >= 150 ? "white" : "dark";
    for (const auto& [hue, count] : hues) {
        if (2 * count > colored)
            return hue;
    }
    return "mixed";
}

// The first glyph of every line of a rendered text, top to bottom. Lines are the bands of rows
// that hold anything but the background; a glyph ends at the first column of background.
std::vector<first_glyph> first_glyphs(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    }
    const QColor background =
        QColor::fromRgb(std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                            return a.second < b.second;
                        })->first);
    const auto blank = [&](int x0, int x1, int y0, int y1) {
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                if (image.pixelColor(x, y) != background)
                    return false;
            }
        }
        return true;
    };
    std::vector<first_glyph> glyphs;
    const int right = image.width() - 1;
    for (int y = 0; y < image.height(); ++y) {
        if (blank(0, right, y, y))
            continue;
        int bottom = y;
        while (bottom + 1 < image.height() && !blank(0, right, bottom + 1, bottom + 1))
            ++bottom;
        int left = 0;
        while (blank(left, left, y, bottom))
            ++left;
        int end = left;
        while (end + 1 <= right && !blank(end + 1, end + 1, y, bottom))
            ++end;
        glyphs.push_back(
            {y, bottom,
             glyph_color(image, QRect(QPoint(left, y), QPoint(end, bottom)), background)});
        y = bottom;
    }
    return glyphs;
}

}  // namespace

class desktop_services_test : public QObject {
    Q_OBJECT

  private slots:
    // The summary's circles carry their colors, in the order of the text, on lines spaced
    // evenly; the truck and the box of the work lists below them are in color too.
    void summary_circles_show_in_color() {
        if (!yov::test::emoji_font_installed())
            QSKIP(
                "no color emoji font installed (fonts-noto-color-emoji; on Windows Segoe UI "
                "Emoji)");
        const auto box = yov::message_box(nullptr, QMessageBox::Question, "Analysis Complete",
                                          summary, QMessageBox::Yes | QMessageBox::No);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        QVERIFY(label);
        const auto glyphs = first_glyphs(label->grab().toImage());
        QStringList colors;
        for (const auto& glyph : glyphs)
            colors << glyph.color;
        const QStringList circles{"green", "yellow", "orange", "red", "white"};
        const auto at = std::search(colors.begin(), colors.end(), circles.begin(), circles.end());
        QVERIFY2(at != colors.end(), qPrintable(colors.join(' ')));
        const auto first = std::size_t(at - colors.begin());
        const int pitch = glyphs[first + 1].top - glyphs[first].top;
        for (std::size_t i = first + 1; i < first + circles.size(); ++i)
            QVERIFY(qAbs(glyphs[i].top - glyphs[i - 1].top - pitch) <= 1);
        // The total's clipboard, the warning sign, then the truck and the box.
        QVERIFY2(first + circles.size() + 3 < glyphs.size(), qPrintable(colors.join(' ')));
        for (std::size_t i = first + circles.size() + 2; i < first + circles.size() + 4; ++i) {
            QVERIFY2(glyphs[i].color != "dark" && glyphs[i].color != "white" &&
                         glyphs[i].color != "empty",
                     qPrintable(colors.join(' ')));
        }
    }

    // The summary is as large as its text, with or without emoji, and drawn by fonts that
    // scale: with a font of bitmaps alone as the emoji fallback, Windows showed it as a blank
    // dialog many times too tall.
    void summary_has_the_size_of_its_text() {
        struct drawn {
            QSize size;
            int ink;
            QStringList families;
        };
        const auto draw = [](const QString& text) {
            const auto box = yov::message_box(nullptr, QMessageBox::Question, "Analysis Complete",
                                              text, QMessageBox::Yes | QMessageBox::No);
            box->show();
            auto* label = box->findChild<QLabel*>("qt_msgbox_label");
            QTextDocument document;
            document.setDefaultFont(label->font());
            document.setHtml(label->text());
            return drawn{box->size(), yov::test::ink(label->grab().toImage()),
                         yov::test::drawing_families(document)};
        };
        const drawn summary_box = draw(summary);
        const drawn plain = draw(yov::test::without_emoji(summary));
        QVERIFY2(yov::test::size_like(summary_box.size, plain.size),
                 qPrintable(QString("%1x%2, without emoji %3x%4")
                                .arg(summary_box.size.width())
                                .arg(summary_box.size.height())
                                .arg(plain.size.width())
                                .arg(plain.size.height())));
        QVERIFY(summary_box.ink * 2 >= plain.ink);
        for (const QString& family : summary_box.families)
            QVERIFY2(yov::test::scalable_family(family), qPrintable(family));
    }

    // Headers and paths that look like markup are shown as they are.
    void messages_are_not_read_as_markup() {
        const QString message = "• <b>Box</b> &amp; 1 < 2\n• second line";
        const auto box = yov::message_box(nullptr, QMessageBox::Warning, "Stock File Warning",
                                          message, QMessageBox::Ok);
        QTextDocument shown;
        shown.setHtml(box->text());
        QCOMPARE(shown.toPlainText(), message);
    }

    // No session bus for the cases of xdg-open alone; the bus case below brings its own.
    void initTestCase() { qunsetenv("DBUS_SESSION_BUS_ADDRESS"); }

    // Each row: the xdg-open that PATH offers (a shell script body, or none), then the reason
    // expected ("" for success). Whatever the opener prints stays out of the reason. A missing
    // xdg-open is known at once; what xdg-open says comes later, without the caller waiting.
    void opening_a_folder_data() {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("reason");
        const QString chatter =
            "for b in www-browser links lynx w3m; do echo \"$b: not found\"; "
            "echo \"/usr/bin/xdg-open: 869: $b: not found\" >&2; done; ";
        QTest::newRow("handler opens it") << "echo opened; exit 0"
                                          << "";
        QTest::newRow("no handler")
            << chatter + "echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3"
            << "Could not open {dir}: no program is set to open folders";
        QTest::newRow("handler fails")
            << chatter + "/bin/sleep 0.3; exit 4"
            << "Could not open {dir}: the program set to open folders failed";
        QTest::newRow("folder gone") << "echo \"xdg-open: file '$1' does not exist\" >&2; exit 2"
                                     << "Could not open {dir}: the folder does not exist";
        QTest::newRow("other status") << "exit 1"
                                      << "Could not open {dir}: xdg-open ended with status 1";
        QTest::newRow("crashed") << "kill -SEGV $$"
                                 << "Could not open {dir}: xdg-open crashed";
        QTest::newRow("no xdg-open at all")
            << QString()
            << "Could not open {dir}: xdg-open, which opens folders on this desktop, is not "
               "installed";
        QTest::newRow("output larger than a pipe holds")
            << "i=0; while [ $i -lt 4000 ]; do echo \"$i: trying yet another way to open it\"; "
               "i=$((i + 1)); done; exit 3"
            << "Could not open {dir}: no program is set to open folders";
        QTest::newRow("handler still busy after the verdict time") << "/bin/sleep 4; exit 3"
                                                                   << "";
    }

    void opening_a_folder() {
#ifdef _WIN32
        QSKIP("the desktop's handler on Windows is the shell");
#else
        QFETCH(QString, opener);
        QFETCH(QString, reason);
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        if (!opener.isNull())
            write_opener(bin, opener);
        const QString dir = QDir::tempPath();
        QStringList late;
        QElapsedTimer call;
        call.start();
        const QString said = with_path(bin, [&] {
            return yov::QtDesktopServices().open_folder(dir, dir + "/report.xlsx",
                                                        [&](const QString& why) { late << why; });
        });
        QVERIFY2(call.elapsed() < 200, qPrintable(QString::number(call.elapsed())));
        reason.replace("{dir}", dir);
        if (opener.isNull()) {
            QCOMPARE(said, reason);
            return;
        }
        QCOMPARE(said, QString());
        if (reason.isEmpty()) {
            QTest::qWait(opener.contains("sleep 4") ? 4500 : 300);
            QCOMPARE(late, QStringList{});
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(late, QStringList{reason}, 3000);
        }
#endif
    }

    // The opener outlives the call, and whoever made it: it is never ended for the caller.
    void the_opener_is_left_running() {
#ifdef _WIN32
        QSKIP("the desktop's handler on Windows is the shell");
#else
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        const QString marker = bin.filePath("opened");
        write_opener(bin, "/bin/sleep 0.5; echo \"$1\" > '" + marker + "'");
        with_path(bin, [&] {
            auto services = std::make_unique<yov::QtDesktopServices>();
            return services->open_folder(QDir::tempPath(), QString(), nullptr);
        });
        QVERIFY(!QFile::exists(marker));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 3000);
#endif
    }

#ifndef _WIN32
    // With a session bus the file manager that answers on it is asked to select the report;
    // when none answers, xdg-open opens the folder alone.
    void a_file_manager_on_the_bus_selects_the_report() {
        QProcess bus;
        bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!bus.waitForStarted(3000))
            QSKIP("dbus-daemon is not installed");
        QVERIFY(bus.waitForReadyRead(5000));
        const QString address = QString::fromUtf8(bus.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        // xdg-open starts only once the bus has answered: bin stays the PATH throughout.
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8());
        const auto end_bus = qScopeGuard([&] {
            qputenv("PATH", path);
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
            bus.kill();
            bus.waitForFinished();
        });
        const QString marker = bin.filePath("opened");
        write_opener(bin, "echo \"$1\" > '" + marker + "'");
        const QString dir = QDir::tempPath();
        const QString report = dir + "/YOV_1_PalletView (2).xlsx";
        QStringList late;
        const auto open = [&] {
            return yov::QtDesktopServices().open_folder(dir, report,
                                                        [&](const QString& why) { late << why; });
        };

        QCOMPARE(open(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 6000);
        QFile opened(marker);
        QVERIFY(opened.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(opened.readAll()).trimmed(), dir);
        QVERIFY(QFile::remove(marker));

        QDBusConnection manager = QDBusConnection::connectToBus(address, "file_manager");
        fake_file_manager shown;
        QVERIFY(manager.registerObject("/org/freedesktop/FileManager1", &shown,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(manager.registerService("org.freedesktop.FileManager1"));
        QCOMPARE(open(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(shown.items, QStringList{QUrl::fromLocalFile(report).toString()},
                                  6000);
        QVERIFY(shown.items[0].startsWith("file:///"));
        QTest::qWait(200);
        QVERIFY(!QFile::exists(marker));
        QCOMPARE(late, QStringList{});
        QDBusConnection::disconnectFromBus("file_manager");
    }
#endif

  private:
    static void write_opener(const QTemporaryDir& bin, const QString& body) {
        QFile script(bin.filePath("xdg-open"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(("#!/bin/sh\n" + body + "\n").toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Runs call with bin as the whole PATH, as a desktop whose only opener is bin's.
    template <typename Call>
    static QString with_path(const QTemporaryDir& bin, Call call) {
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8());
        const QString said = call();
        qputenv("PATH", path);
        return said;
    }
};

QTEST_MAIN(desktop_services_test)
#include "desktop_services_test.moc"
