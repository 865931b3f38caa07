// Opening the export folder with the desktop's handler: a handler that fails or is missing
// gives the reason, so that the run can show it.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "desktop_services.h"

class desktop_services_test : public QObject {
    Q_OBJECT

  private slots:
    // Each row: the xdg-open that PATH offers (a shell script body, or none), then the reason
    // expected ("" for success, else its beginning).
    void opening_a_folder_data() {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("reason");
        QTest::newRow("handler opens it") << "exit 0"
                                          << "";
        QTest::newRow("no handler")
            << "echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3"
            << "The folder {dir} could not be opened: xdg-open: no method available for "
               "opening '{dir}'";
        QTest::newRow("handler fails silently")
            << "exit 4"
            << "The folder {dir} could not be opened: xdg-open ended with status 4";
        QTest::newRow("no xdg-open at all")
            << QString() << "The folder {dir} could not be opened: xdg-open: ";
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
        if (reason.isEmpty()) {
            QCOMPARE(said, QString());
        } else {
            QVERIFY2(said.startsWith(reason), qPrintable(said));
        }
#endif
    }
};

QTEST_MAIN(desktop_services_test)
#include "desktop_services_test.moc"
