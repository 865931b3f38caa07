// Files dropped onto the window: onto the stock card they are the stock file, anywhere else the
// main file, chosen as with Browse; the card a dragged file would go to is highlighted; folders,
// files that are not local or not there, and every drop during a run are refused.
#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <memory>
#include <semaphore>

#include "fake_desktop_services.h"
#include "test_files.h"
#include "yov_analyzer.h"

using yov::YOVAnalyzer;
using yov::test::fake_desktop_services;

namespace {

// What a drag from a file manager carries: the URLs as they are written, and a local file's
// URL for a text without a scheme (on Windows "file:///C:/...": file://C:/... has "C" as host).
std::unique_ptr<QMimeData> urls(const QStringList& written) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> list;
    for (const QString& url : written)
        list << (url.contains("://") ? QUrl(url) : QUrl::fromLocalFile(url));
    data->setUrls(list);
    return data;
}

// A file manager offers to copy or to move.
constexpr Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;

}  // namespace

class file_drop_test : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        QVERIFY(temp.isValid());
        QVERIFY(QDir(temp.path()).mkpath("in/folder"));
        for (const char* name : {"in/main.xlsx", "in/second.xlsx"}) {
            QFile file(temp.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        services = std::make_unique<fake_desktop_services>();
        app = std::make_unique<YOVAnalyzer>(*services);
        app->root->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->root.get()));
    }
    void cleanup() {
        app.reset();
        services.reset();
    }

    // Each row: where the file is dropped, the URLs dragged ({in} the folder of the files),
    // then the file that becomes the main and the stock file ("" none).
    void drops_choose_files_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("dragged");
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("stock");
        const QString file = "{in}/main.xlsx";
        QTest::newRow("onto the main card") << "main_card" << QStringList{file} << "main.xlsx"
                                            << "";
        QTest::newRow("onto the stock card") << "stock_card" << QStringList{file} << ""
                                             << "main.xlsx";
        QTest::newRow("onto the stock file's name") << "stock_file_label" << QStringList{file} << ""
                                                    << "main.xlsx";
        QTest::newRow("onto the header") << "header_frame" << QStringList{file} << "main.xlsx"
                                         << "";
        QTest::newRow("onto the guide") << "inst_text" << QStringList{file} << "main.xlsx"
                                        << "";
        QTest::newRow("several files: the first")
            << "stock_card" << QStringList{"{in}/second.xlsx", file} << ""
            << "second.xlsx";
    }

    void drops_choose_files() {
        QFETCH(QString, target);
        QFETCH(QStringList, dragged);
        QFETCH(QString, main);
        QFETCH(QString, stock);
        const auto data = urls(dragged.replaceInStrings("{in}", in()));
        const QPoint at = centre_of(target);

        QDragEnterEvent enter(at, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(app->root.get(), &enter);
        QVERIFY(enter.isAccepted());
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        QCOMPARE(highlighted(), stock.isEmpty() ? "main_card" : "stock_card");
        QDropEvent drop(at, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(app->root.get(), &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
        QCOMPARE(highlighted(), "");

        const auto chosen = [&](const QString& name) {
            return name.isEmpty() ? std::string() : QDir(in()).filePath(name).toStdString();
        };
        QCOMPARE(app->state.main_file.value_or(""), chosen(main));
        QCOMPARE(app->state.stock_file.value_or(""), chosen(stock));
        // As if chosen with Browse: the card's label, START ANALYSIS and the status line.
        QLabel* label = main.isEmpty() ? app->stock_file_label : app->main_file_label;
        QCOMPARE(label->text(), main.isEmpty() ? stock : main);
        QCOMPARE(app->run_btn->isEnabled(), !main.isEmpty());
        QCOMPARE(app->status_label->text(),
                 main.isEmpty() ? "● Ready to import Excel files" : "✅ Ready to start analysis");
        // The other card's dialog starts in the dropped file's folder.
        (main.isEmpty() ? app->main_file_btn : app->stock_file_btn)->click();
        QCOMPARE(services->file_requests.back().folder, in());
    }

    // Each row: the data dragged; none of it is taken, and nothing is highlighted.
    void drops_that_are_refused_data() {
        QTest::addColumn<QStringList>("dragged");
        QTest::newRow("a folder") << QStringList{"{in}/folder"};
        QTest::newRow("a folder first, then a file")
            << QStringList{"{in}/folder", "{in}/main.xlsx"};
        QTest::newRow("a file that is not there") << QStringList{"{in}/gone.xlsx"};
        QTest::newRow("a web address") << QStringList{"https://example.com/main.xlsx"};
        QTest::newRow("a network share") << QStringList{"smb://server/share/main.xlsx"};
        QTest::newRow("no address at all") << QStringList{};
    }

    void drops_that_are_refused() {
        QFETCH(QStringList, dragged);
        services->file_answers = {QDir(in()).filePath("second.xlsx")};
        app->main_file_btn->click();
        const auto data = urls(dragged.replaceInStrings("{in}", in()));
        if (dragged.isEmpty())
            data->setText("main.xlsx");
        for (const char* target : {"main_card", "stock_card"})
            expect_refused(*data, centre_of(target));
        QCOMPARE(app->state.main_file.value_or(""),
                 QDir(in()).filePath("second.xlsx").toStdString());
        QVERIFY(!app->state.stock_file);
        QCOMPARE(app->main_file_label->text(), "second.xlsx");
    }

    // The highlight follows the pointer to the card a drop would go to, and goes when the drag
    // leaves the window.
    void the_target_card_is_highlighted() {
        const auto data = urls({in() + "/main.xlsx"});
        QCOMPARE(highlighted(), "");
        QDragEnterEvent enter(centre_of("stock_card"), offered, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(app->root.get(), &enter);
        QCOMPARE(highlighted(), "stock_card");
        for (auto [target, card] :
             {std::pair{"main_file_btn", "main_card"}, std::pair{"stock_label", "stock_card"},
              std::pair{"button_frame", "main_card"}}) {
            QDragMoveEvent move(centre_of(target), offered, data.get(), Qt::LeftButton,
                                Qt::NoModifier);
            QCoreApplication::sendEvent(app->root.get(), &move);
            QVERIFY(move.isAccepted());
            QCOMPARE(highlighted(), card);
        }
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(app->root.get(), &leave);
        QCOMPARE(highlighted(), "");
        QVERIFY(!app->state.main_file);
    }

    void drops_are_refused_during_a_run() {
        yov::test::TempDir workbooks;
        const std::string inventory = workbooks.file("inventory.xlsx");
        yov::test::write_xlsx(
            inventory,
            {{yov::test::T("Pallet"), yov::test::T("Artikelnr"), yov::test::T("RMA Box")},
             {yov::test::T("P1"), yov::test::T("A"), yov::test::T("1/1")}});
        services->file_answers = {QString::fromStdString(inventory)};
        app->main_file_btn->click();
        app->state.output_path = workbooks.file("export");
        std::binary_semaphore release{0};
        std::atomic<bool> held{false};
        app->progress_probe = [&](std::string_view, std::uint64_t, std::uint64_t) {
            if (!held.exchange(true))
                release.acquire();
        };
        app->run_btn->click();
        QTRY_VERIFY(held);
        const auto data = urls({in() + "/main.xlsx"});
        for (const char* target : {"main_card", "stock_card"})
            expect_refused(*data, centre_of(target));
        release.release();
        QTRY_VERIFY(!app->run_in_progress());
        QCOMPARE(app->state.main_file.value_or(""), inventory);
        QVERIFY(!app->state.stock_file);
    }

  private:
    QString in() const { return QDir(temp.path()).filePath("in"); }

    // The middle of the named widget, in the window's coordinates.
    QPoint centre_of(const QString& name) const {
        auto* widget = app->root->findChild<QWidget*>(name);
        return widget->mapTo(app->root.get(), widget->rect().center());
    }

    // The card whose edge shows the highlight, or "".
    QString highlighted() const {
        QStringList cards;
        for (const char* name : {"main_card", "stock_card"}) {
            auto* card = app->root->findChild<QWidget*>(name);
            const QImage image = card->grab().toImage();
            const QColor edge = image.pixelColor(1, image.height() / 2);
            if (edge == QColor("#00A651"))
                cards << name;
            else if (edge != QColor("#ffffff"))
                cards << QString("%1 edge %2").arg(name, edge.name());
        }
        return cards.join(", ");
    }

    // Dragging data over the window at a point and dropping it there is refused, without a
    // highlight.
    void expect_refused(const QMimeData& data, QPoint at) {
        QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(app->root.get(), &enter);
        QVERIFY(!enter.isAccepted());
        QCOMPARE(highlighted(), "");
        QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(app->root.get(), &move);
        QVERIFY(!move.isAccepted());
        QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(app->root.get(), &drop);
        QVERIFY(!drop.isAccepted());
        QCOMPARE(highlighted(), "");
    }

    QTemporaryDir temp;
    std::unique_ptr<fake_desktop_services> services;
    std::unique_ptr<YOVAnalyzer> app;
};

QTEST_MAIN(file_drop_test)
#include "file_drop_test.moc"
