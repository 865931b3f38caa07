// The program ends as soon as its window is closed: within 100 ms at rest and within 250 ms
// during a run, which stops first; a folder opener it started is left running.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>

#include "test_files.h"

using yov::test::T;

namespace {

using rows = std::vector<std::vector<yov::CellValue>>;

}  // namespace

class window_exit_test : public QObject {
    Q_OBJECT

  private slots:
    void the_program_ends_soon_after_its_window_closes_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("bound_ms");
        QTest::newRow("at rest") << "rest" << 100;
        QTest::newRow("during a run") << "run" << 250;
#ifndef _WIN32
        QTest::newRow("right after starting a folder opener") << "opener" << 100;
#endif
    }

    void the_program_ends_soon_after_its_window_closes() {
#ifdef _WIN32
        QSKIP("a process's end under Wine takes what Wine takes, not what Windows takes");
#endif
        QFETCH(QString, mode);
        QFETCH(int, bound_ms);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QStringList arguments{mode};
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        const QString marker = dir.filePath("opened");
        if (mode == "run") {
            // Enough boxes that the matching stage is still going when the window closes.
            const auto numbered = [](std::string text, int n) {
                text += std::to_string(n);
                return T(text);
            };
            rows inventory{{T("Pallet"), T("Artikelnr"), T("RMA Box")}};
            // Two rows share an article, with boxes 1 and 2 on different pallets: i = 0 gives P0,
            // A0, 1 and i = 1 gives P1, A0, 2. That makes 10000 articles to match.
            for (int i = 0; i < 20000; ++i)
                inventory.push_back(
                    {numbered("P", i % 7), numbered("A", i / 2), numbered("", i % 2 + 1)});
            const QString workbook = dir.filePath("inventory.xlsx");
            yov::test::write_xlsx(workbook.toStdString(), inventory);
            arguments << workbook;
        }
        if (mode == "opener") {
            QFile script(dir.filePath("xdg-open"));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\n/bin/sleep 0.5\necho \"$1\" > '" + marker.toUtf8() + "'\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            // PATH holds nothing but the temporary folder, so the script is the xdg-open that gets
            // found. This is also why the script calls sleep by its full path.
            environment.insert("PATH", dir.path());
            environment.remove("DBUS_SESSION_BUS_ADDRESS");
            arguments << dir.path();
        }

        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(YOV_WINDOW_EXIT_PROBE, arguments);
        QVERIFY(program.waitForStarted(10000));
        // The run's own diagnostics come before the line of the close.
        QByteArray said;
        // Skips other lines until the close is reported, and gives up when the output ends or 30
        // seconds pass without any.
        while (!said.startsWith("closed ") &&
               (program.canReadLine() || program.waitForReadyRead(30000))) {
            if (program.canReadLine())
                said = program.readLine();
        }
        QVERIFY2(said.startsWith("closed "), said.constData());
        const long long closed = said.mid(7).trimmed().toLongLong();
        QVERIFY(program.waitForFinished(10000));
        const long long ended =
            std::chrono::nanoseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // Nanoseconds to whole milliseconds, rounded down: 99.9 ms counts as 99 and is within a
        // bound of 100.
        const long long took_ms = (ended - closed) / 1000000;
        qInfo("ended %lld ms after the close", took_ms);
        QVERIFY2(took_ms < bound_ms,
                 qPrintable(QString("ended %1 ms after the close").arg(took_ms)));

        if (mode == "run") {
            // Stopped, not finished: no report was written.
            QVERIFY(QDir(dir.filePath("inventory.xlsx.export"))
                        .entryList(QDir::Files | QDir::NoDotAndDotDot)
                        .isEmpty());
        }
        if (mode == "opener") {
            // The script sleeps half a second before writing the marker. Missing now, it shows
            // that the program did not wait for its opener; appearing later, that the opener
            // outlived the program.
            QVERIFY(!QFile::exists(marker));
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 5000);
        }
    }
};

QTEST_MAIN(window_exit_test)
#include "window_exit_test.moc"
