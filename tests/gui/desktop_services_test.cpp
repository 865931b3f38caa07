// Opening the export folder with the desktop's handler: a handler that fails or is missing
// gives a short reason, so that the run can show it.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "desktop_services.h"

class desktop_services_test : public QObject {
    Q_OBJECT

  private slots:
    // Each row: the xdg-open that PATH offers (a shell script body, or none), then the reason
    // expected ("" for success). Whatever the opener prints stays out of the reason.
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
            << chatter + "exit 4"
            << "Could not open {dir}: the program set to open folders failed";
        QTest::newRow("folder gone") << "echo \"xdg-open: file '$1' does not exist\" >&2; exit 2"
                                     << "Could not open {dir}: the folder does not exist";
        QTest::newRow("other status") << "exit 1"
                                      << "Could not open {dir}: xdg-open ended with status 1";
        QTest::newRow("no xdg-open at all")
            << QString()
            << "Could not open {dir}: xdg-open, which opens folders on this desktop, is not "
               "installed";
        QTest::newRow("output larger than a pipe holds")
            << "i=0; while [ $i -lt 4000 ]; do echo \"$i: trying yet another way to open it\"; "
               "i=$((i + 1)); done; exit 3"
            << "Could not open {dir}: no program is set to open folders";
    }

    void opening_a_folder() {
#ifdef _WIN32
        QSKIP("the desktop's handler on Windows is the shell");
#else
        QFETCH(QString, opener);
        QFETCH(QString, reason);
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        if (!opener.isNull()) {
            QFile script(bin.filePath("xdg-open"));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write(("#!/bin/sh\n" + opener + "\n").toUtf8());
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8());
        const QString dir = QDir::tempPath();
        const QString said = yov::QtDesktopServices().open_folder(dir);
        qputenv("PATH", path);
        reason.replace("{dir}", dir);
        QCOMPARE(said, reason);
#endif
    }
};

QTEST_MAIN(desktop_services_test)
#include "desktop_services_test.moc"
