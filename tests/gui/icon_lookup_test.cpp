// Where the program finds its window icon, in its build folder and as an installed copy.
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "icon_lookup.h"
#include "test_files.h"

namespace fs = std::filesystem;

class icon_lookup_test : public QObject {
    Q_OBJECT

  private slots:
    // Folders: "build" holds the program as built, "installed" a copy of it, "source" the
    // sources. Columns: program folder, which folders hold an icon, where it is found.
    void lookup_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("icons_in");
        QTest::addColumn<QString>("found");
        QTest::newRow("build tree uses the source icon")
            << "build" << QStringList{"build", "source"} << "source";
        QTest::newRow("build tree looks nowhere else")
            << "build" << QStringList{"build", "installed"} << "";
        QTest::newRow("installed copy uses its own icon")
            << "installed" << QStringList{"installed", "source"} << "installed";
        QTest::newRow("installed copy without icon")
            << "installed" << QStringList{"build", "source"} << "";
        QTest::newRow("no icon anywhere") << "build" << QStringList{} << "";
    }

    void lookup() {
        QFETCH(QString, program);
        QFETCH(QStringList, icons_in);
        QFETCH(QString, found);
        yov::test::TempDir temp;
        for (const char* folder : {"build", "installed", "source"}) {
            fs::create_directories(temp.path() / folder);
        }
        for (const QString& folder : icons_in) {
            std::ofstream(temp.path() / folder.toStdString() / "YOV.ico") << "icon";
        }
        const auto icon = yov::find_window_icon(temp.path() / program.toStdString(),
                                                temp.path() / "build", temp.path() / "source");
        if (found.isEmpty()) {
            QVERIFY(!icon);
        } else {
            QVERIFY(icon);
            QCOMPARE(
                QString::fromStdString(icon->string()),
                QString::fromStdString((temp.path() / found.toStdString() / "YOV.ico").string()));
        }
    }

    // A folder named like the icon is no icon.
    void a_folder_is_not_an_icon() {
        yov::test::TempDir temp;
        fs::create_directories(temp.path() / "app" / "YOV.ico");
        QVERIFY(!yov::find_window_icon(temp.path() / "app", temp.path() / "build",
                                       temp.path() / "source"));
    }
};

QTEST_GUILESS_MAIN(icon_lookup_test)
#include "icon_lookup_test.moc"
